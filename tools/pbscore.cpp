// pbscore: the scoreboard of the game in the working directory, as a
// bulletin for the BBS or a web page. It only reads and takes no lock: each
// file is opened deny-none for one read and closed again, so a maintenance
// run never waits for it, and a door that opens the file alone at that very
// moment only retries once.
//
//   pbscore [--slots | --league] [--ansi | --html] | --help | --version
//
// Plain text by default; --ansi for a BBS bulletin (ANSI colour, CP437);
// --html for a self-contained web page. Ranked by church membership, or in
// slot order with --slots. --league prints the league table pbleague keeps
// instead.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/arguments.h"
#include "common/game_read.h"
#include "common/league_table.h"
#include "common/records.h"
#include "common/scoreboard.h"
#include "common/text_filter.h"
#include "kit/colour.h"

namespace {

enum class format { text, ansi, html };

// Filled in by read_options from these defaults. It rejects `slots` and `league` together only
// after the whole argument list is read, so their order does not matter.
struct options {
  format fmt = format::text;
  bool slots = false;
  bool league = false;
};

constexpr const char* kUsage =
    "usage: pbscore [--slots | --league] [--ansi | --html]\n"
    "  Prints the scoreboard of the game in the working directory, ranked by\n"
    "  church membership. It only reads, takes no lock and holds each file for\n"
    "  one read, so doors and pbmaint can play on meanwhile.\n"
    "  --slots    in slot order, as the door lists it\n"
    "  --league   the league table instead: the boards ranked by their players'\n"
    "             total membership and the league's top 20 preachers, from the\n"
    "             standings pbleague keeps in pbleague.dat\n"
    "  --ansi     ANSI colour and CP437, for a BBS bulletin\n"
    "  --html     a self-contained web page\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Tells main what to do: run continues, help and version exit 0, and bad exits 2 once refuse has
// written to stderr.
enum class parse { run, help, version, bad };

// Refuses `arg`: the usage, then why, on standard error.
parse refuse(const char* why, std::string_view arg) {
  // The usage goes to stderr here, while `--help` sends it to stdout. A bulletin redirected to a
  // file therefore never picks up usage text from a bad call.
  std::fputs(kUsage, stderr);
  common::name_wrong_argument("pbscore", why, arg);
  return parse::bad;
}

// Arguments are read left to right and `--help` or `--version` returns at once, so anything after
// them goes unchecked: "pbscore --help --bogus" prints help, but "pbscore --bogus --help" is
// refused and exits 2.
parse read_options(int argc, char** argv, options& opts) {
  bool chose_format = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return parse::help;
    if (arg == "--version") return parse::version;
    // Repeating `--slots` or `--league` just sets the same flag again and is accepted.
    if (arg == "--slots" || arg == "--league") {
      (arg == "--slots" ? opts.slots : opts.league) = true;
      continue;
    }
    if (arg != "--ansi" && arg != "--html") return refuse("unknown argument", arg);
    // A second format flag is refused even when it repeats the first, so "--ansi --ansi" fails
    // here.
    if (chose_format) return refuse("one format only (--ansi or --html), not also", arg);
    opts.fmt = arg == "--ansi" ? format::ansi : format::html;
    chose_format = true;
  }
  if (opts.slots && opts.league) return refuse("--league lists boards, not slots:", "--slots");
  return parse::run;
}

// The players in the order the board lists them.
std::vector<common::player> board(bool slot_order) {
  std::vector<common::player> players;
  // Keeps only each seated entry's record. The vector belongs to this function and can be
  // reordered freely.
  for (const common::seated& s : common::seated_players("pbscore")) players.push_back(s.record);
  // A stable sort with `>` puts the highest membership first and keeps equal memberships in slot
  // order. Two players on 500 members stay in the order the door lists them.
  if (!slot_order)
    std::stable_sort(players.begin(), players.end(),
                     [](const common::player& a, const common::player& b) { return a.congsize > b.congsize; });
  return players;
}

// Escapes the five characters that matter in HTML text and in quoted attributes. Every other byte,
// including non-ASCII ones, is copied unchanged.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Text from the game's files or from other boards, for a web page.
std::string cell(const std::string& outside_text) { return html_escaped(common::printable(outside_text)); }

const char* order_note(bool slot_order) {
  return slot_order ? "In slot order." : "Ranked by church membership.";
}

constexpr const char* kNobody = "No evangelist has taken up the cloth yet.";

// The rank column of a ranked board: "  1. ".
std::string rank_column(bool slot_order, std::size_t index) {
  // A board in slot order has no rank column, so rows start at the margin.
  if (slot_order) return "";
  char rank[32];
  // `%3zu` pads the rank to three places: index 0 gives "  1. " and index 41 gives " 42. ". Ranks
  // past 999 widen the column, and 32 bytes hold any size_t.
  std::snprintf(rank, sizeof rank, "%3zu. ", index + 1);
  return rank;
}

// The board as the door shows it, in plain text or, for ANSI callers, in
// its colours with the rule drawn in CP437's double line.
void print_board(const std::vector<common::player>& players, bool slot_order, bool ansi) {
  constexpr char kDoubleLine = '\xcd';
  // Five spaces match the width of rank_column's "  1. ". This keeps the heading, the rule and the
  // empty-board notice aligned with the ranked rows.
  const std::string indent = slot_order ? "" : "     ";
  // In plain text colour does nothing, so one sequence of calls yields both outputs.
  auto colour = [ansi](int attribute) {
    if (ansi) std::fputs(kit::ansi_colour(-1, attribute).c_str(), stdout);
  };
  // Resets attributes, clears the screen and homes the cursor before the bulletin starts.
  if (ansi) std::fputs("\x1b[0m\x1b[2J\x1b[H", stdout);
  colour(13);
  // Every line this printer writes ends in "\r\n", in plain text as well as ANSI.
  std::printf("%s\r\n\r\n", common::kScoreTitle);
  colour(11);
  std::printf("%s%s\r\n", indent.c_str(), common::kScoreHeading);
  colour(9);
  // The rule is kScoreRuleWidth copies of the double-line character for ANSI, or of '*' in plain
  // text.
  std::printf("%s%s\r\n", indent.c_str(),
              std::string(common::kScoreRuleWidth, ansi ? kDoubleLine : '*').c_str());
  for (std::size_t i = 0; i < players.size(); ++i) {
    colour(11);
    std::fputs(rank_column(slot_order, i).c_str(), stdout);
    // Each row's colour follows that player's rightlvl through alignment_colour.
    colour(common::alignment_colour(players[i].rightlvl));
    std::printf("%s\r\n", common::score_row(players[i]).c_str());
  }
  colour(7);
  if (players.empty()) std::printf("%s%s\r\n", indent.c_str(), kNobody);
  colour(11);
  std::printf("\r\n%s\r\n", order_note(slot_order));
  // Resets attributes at the end so the caller's terminal is not left in the last colour.
  if (ansi) std::fputs("\x1b[0m", stdout);
}

// A printf format with one `%s` for the page title. Any literal percent sign added to the style
// sheet must be written as `%%`.
constexpr const char* kPageHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Pewbrawl: %s</title>\n"
    "<style>\n"
    "body { background: #000; color: #aaa; font-family: monospace; margin: 2em; }\n"
    "h1 { color: #f5f; font-size: 1.4em; }\n"
    "table { border-collapse: collapse; }\n"
    "th { color: #5ff; text-align: left; border-bottom: 3px double #55f; padding: 0.2em 1em; }\n"
    "td { padding: 0.2em 1em; }\n"
    "td.num { text-align: right; }\n"
    ".good { color: #5f5; } .evil { color: #f55; } .neutral { color: #aaa; }\n"
    "p { color: #5ff; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";

const char* standing_class(int rightlvl) {
  // Maps alignment_colour's result onto the classes kPageHead styles: 10 gives "good", 12 gives
  // "evil", and any other value gives "neutral".
  switch (common::alignment_colour(rightlvl)) {
    case 10: return "good";
    case 12: return "evil";
    default: return "neutral";
  }
}

// The standing without the padding the fixed-width board needs.
std::string standing_word(int rightlvl) {
  std::string word = common::alignment(rightlvl);
  // Keeps the text before the first space. When there is no space, find returns npos and the whole
  // string is kept.
  return word.substr(0, word.find(' '));
}

void print_html(const std::vector<common::player>& players, bool slot_order) {
  // The title goes in as an argument, never as the format string itself.
  std::printf(kPageHead, "The Scoreboard");
  std::printf("<h1>%s</h1>\n<table>\n<tr>", html_escaped(common::kScoreTitle).c_str());
  // The "#" column appears only on a ranked board, as in print_board.
  if (!slot_order) std::fputs("<th>#</th>", stdout);
  std::fputs("<th>Pastor</th><th>G/N/E</th><th>Church Membership</th></tr>\n", stdout);
  for (std::size_t i = 0; i < players.size(); ++i) {
    const common::player& p = players[i];
    std::printf("<tr class=\"%s\">", standing_class(p.rightlvl));
    // The rank is the row's 1-based position after board's sort.
    if (!slot_order) std::printf("<td class=\"num\">%zu</td>", i + 1);
    std::printf("<td>%s</td><td>%s</td><td class=\"num\">%d</td></tr>\n",
                cell(p.handle.str()).c_str(), standing_word(p.rightlvl).c_str(),
                p.congsize);
  }
  std::fputs("</table>\n", stdout);
  if (players.empty()) std::printf("<p>%s</p>\n", kNobody);
  std::printf("<p>%s</p>\n</body>\n</html>\n", order_note(slot_order));
}

// The league table pbleague keeps; a league with no standings yet says so.
common::league::table league_table() {
  common::league::packet held;
  switch (common::league::read_standings(common::league::kStandingsFile, held)) {
    // Only a successful read reaches rank. Each other state returns an empty table or exits.
    case common::league::held_state::ok: return common::league::rank(held);
    // A missing standings file is not an error. The empty table makes both league printers show
    // kNoStandings.
    case common::league::held_state::missing: return {};
    case common::league::held_state::unreadable:
      std::fprintf(stderr, "pbscore: the league standings %s cannot be read; check its permissions\n",
                   common::league::kStandingsFile);
      break;
    case common::league::held_state::damaged:
      std::fprintf(stderr,
                   "pbscore: the league standings %s are damaged; move the file away, the hub's next "
                   "table brings them back\n",
                   common::league::kStandingsFile);
      break;
  }
  // The unreadable and damaged cases arrive here after their message, exiting 1 before anything is
  // written to stdout.
  std::exit(1);
}

void print_league(const common::league::table& t, bool ansi) {
  constexpr char kDoubleLine = '\xcd';
  if (ansi) std::fputs("\x1b[0m\x1b[2J\x1b[H", stdout);
  // Starts as the single kNoStandings line and is replaced by the league's own lines only when the
  // table has boards.
  std::vector<common::league::line> shown{{11, common::league::kNoStandings}};
  if (!t.boards.empty()) shown = common::league::lines(t, ansi ? kDoubleLine : '*');
  for (const common::league::line& l : shown) {
    if (ansi) std::fputs(kit::ansi_colour(-1, l.attribute).c_str(), stdout);
    std::printf("%s\r\n", l.text.c_str());
  }
  if (ansi) std::fputs("\x1b[0m", stdout);
}

void print_league_html(const common::league::table& t) {
  std::printf(kPageHead, "The League Standings");
  // An empty table prints only the notice, yet still closes the page it opened.
  if (t.boards.empty()) {
    std::printf("<p>%s</p>\n</body>\n</html>\n", common::league::kNoStandings);
    return;
  }
  std::printf("<h1>The League Standings: %s</h1>\n<table>\n", cell(t.league).c_str());
  std::fputs("<tr><th>#</th><th>Board</th><th>Preachers</th><th>Membership</th></tr>\n", stdout);
  for (std::size_t i = 0; i < t.boards.size(); ++i)
    std::printf("<tr><td class=\"num\">%zu</td><td>%s</td><td class=\"num\">%d</td><td class=\"num\">%ld</td></tr>\n",
                i + 1, cell(t.boards[i].name).c_str(), t.boards[i].players, t.boards[i].members);
  std::fputs("</table>\n<h1>The League's Top Preachers</h1>\n<table>\n", stdout);
  std::fputs("<tr><th>#</th><th>Pastor</th><th>Board</th><th>Members</th></tr>\n", stdout);
  for (std::size_t i = 0; i < t.preachers.size(); ++i) {
    const common::league::preacher& p = t.preachers[i];
    std::printf("<tr class=\"%s\"><td class=\"num\">%zu</td><td>%s</td><td>%s</td><td class=\"num\">%d</td></tr>\n",
                standing_class(p.rightlvl), i + 1, cell(p.handle).c_str(), cell(p.board).c_str(), p.congsize);
  }
  std::fputs("</table>\n</body>\n</html>\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
  options opts;
  // Exit codes are 0 for help and version and 2 for bad arguments. Unreadable or damaged league
  // standings and a failed flush of output give 1.
  switch (read_options(argc, argv, opts)) {
    case parse::help:
      std::fputs(kUsage, stdout);
      return 0;
    case parse::version:
      common::print_version("pbscore");
      return 0;
    case parse::bad:
      return 2;
    case parse::run:
      break;
  }
  // The league path reads pbleague's standings only, never the player records.
  if (opts.league) {
    const common::league::table t = league_table();
    if (opts.fmt == format::html)
      print_league_html(t);
    else
      print_league(t, opts.fmt == format::ansi);
    // Checking fflush turns a write error on redirected output, such as a full disk, into exit
    // status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const std::vector<common::player> players = board(opts.slots);
  switch (opts.fmt) {
    case format::text: print_board(players, opts.slots, false); break;
    case format::ansi: print_board(players, opts.slots, true); break;
    case format::html: print_html(players, opts.slots); break;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
