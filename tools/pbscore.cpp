// pbscore: the scoreboard of the game in the working directory, as a
// bulletin for the BBS or a web page. It only reads and takes no lock: each
// file is opened deny-none for one read and closed again, so a maintenance
// run never waits for it, and a door that opens the file alone at that very
// moment only retries once.
//
//   pbscore [--slots] [--ansi | --html] | --help | --version
//
// Plain text by default; --ansi for a BBS bulletin (ANSI colour, CP437);
// --html for a self-contained web page. Ranked by church membership, or in
// slot order with --slots.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/arguments.h"
#include "common/files.h"
#include "common/records.h"
#include "common/scoreboard.h"
#include "kit/colour.h"
#include "platform/shared_file.h"
#include "platform/timing.h"

namespace {

enum class format { text, ansi, html };

struct options {
  format fmt = format::text;
  bool slots = false;
};

constexpr const char* kUsage =
    "usage: pbscore [--slots] [--ansi | --html]\n"
    "  Prints the scoreboard of the game in the working directory, ranked by\n"
    "  church membership. It only reads, takes no lock and holds each file for\n"
    "  one read, so doors and pbmaint can play on meanwhile.\n"
    "  --slots    in slot order, as the door lists it\n"
    "  --ansi     ANSI colour and CP437, for a BBS bulletin\n"
    "  --html     a self-contained web page\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// A door holds a file for one transfer; a file still held after this long
// is held by something else.
constexpr int kRetryMs = 10;
constexpr int kAttempts = 500;

enum class parse { run, help, version, bad };

// Refuses `arg`: the usage, then why, on standard error.
parse refuse(const char* why, std::string_view arg) {
  std::fputs(kUsage, stderr);
  common::name_wrong_argument("pbscore", why, arg);
  return parse::bad;
}

parse read_options(int argc, char** argv, options& opts) {
  bool chose_format = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return parse::help;
    if (arg == "--version") return parse::version;
    if (arg == "--slots") {
      opts.slots = true;
      continue;
    }
    if (arg != "--ansi" && arg != "--html") return refuse("unknown argument", arg);
    if (chose_format) return refuse("one format only (--ansi or --html), not also", arg);
    opts.fmt = arg == "--ansi" ? format::ansi : format::html;
    chose_format = true;
  }
  return parse::run;
}

constexpr const char* kElsewhere = "run pbscore in the game directory";

[[noreturn]] void fail(const std::string& error) {
  std::fprintf(stderr, "pbscore: %s\n", error.c_str());
  std::exit(1);
}

// Reads all of `file` in one deny-none open, waiting while a door holds it
// alone for a transfer.
template <std::size_t N>
std::array<uint8_t, N> read_whole(const common::data_file& file) {
  platform::SharedFile f;
  platform::OpenResult r = platform::OpenResult::conflict;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    r = f.open(file.name, platform::Access::read, platform::Sharing::deny_none);
    if (r != platform::OpenResult::conflict) break;
    platform::retry_wait_ms(kRetryMs);
  }
  using common::file_state;
  if (r == platform::OpenResult::missing) fail(common::file_error(file, file_state::missing, kElsewhere));
  if (r == platform::OpenResult::conflict)
    fail(std::string("data file ") + file.name + " in the working directory (" + common::working_directory() +
         ") stayed held by another program; try again later");
  if (r != platform::OpenResult::ok) fail(common::file_error(file, file_state::unreadable, kElsewhere));
  if (f.size() != file.size) fail(common::file_error(file, file_state::wrong_size, kElsewhere));
  std::array<uint8_t, N> bytes{};
  if (!f.read_at(0, bytes)) fail(common::file_error(file, file_state::unreadable, kElsewhere));
  return bytes;
}

// The players in the order the board lists them.
std::vector<common::player> board(bool slot_order) {
  const auto names = common::decode_names(read_whole<common::kNameTableSize>(common::kNameFile));
  const auto records = read_whole<common::kSlots * common::kPlayerSize>(common::kPlayerFile);
  std::vector<common::player> players;
  for (int slot = common::kFirstSlot; slot <= common::kLastSlot; ++slot) {
    if (names[slot].empty()) continue;
    const auto at = records.begin() + slot * static_cast<long>(common::kPlayerSize);
    players.push_back(
        common::decode_player(std::span<const uint8_t, common::kPlayerSize>(at, common::kPlayerSize)));
  }
  if (!slot_order)
    std::stable_sort(players.begin(), players.end(),
                     [](const common::player& a, const common::player& b) { return a.congsize > b.congsize; });
  return players;
}

// Handles come from the game's files: anything but printable ASCII shows as
// '?', so a damaged record cannot send control sequences to a caller.
std::string printable(std::string text) {
  for (char& c : text)
    if (c < 0x20 || c > 0x7e) c = '?';
  return text;
}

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

const char* order_note(bool slot_order) {
  return slot_order ? "In slot order." : "Ranked by church membership.";
}

constexpr const char* kNobody = "No evangelist has taken up the cloth yet.";

// The rank column of a ranked board: "  1. ".
std::string rank_column(bool slot_order, std::size_t index) {
  if (slot_order) return "";
  char rank[32];
  std::snprintf(rank, sizeof rank, "%3zu. ", index + 1);
  return rank;
}

std::string row_text(const common::player& p) {
  common::player shown = p;
  shown.handle.set(printable(p.handle.str()));
  return common::score_row(shown);
}

// The board as the door shows it, in plain text or, for ANSI callers, in
// its colours with the rule drawn in CP437's double line.
void print_board(const std::vector<common::player>& players, bool slot_order, bool ansi) {
  constexpr char kDoubleLine = '\xcd';
  const std::string indent = slot_order ? "" : "     ";
  auto colour = [ansi](int attribute) {
    if (ansi) std::fputs(kit::ansi_colour(-1, attribute).c_str(), stdout);
  };
  if (ansi) std::fputs("\x1b[0m\x1b[2J\x1b[H", stdout);
  colour(13);
  std::printf("%s\r\n\r\n", common::kScoreTitle);
  colour(11);
  std::printf("%s%s\r\n", indent.c_str(), common::kScoreHeading);
  colour(9);
  std::printf("%s%s\r\n", indent.c_str(),
              std::string(common::kScoreRuleWidth, ansi ? kDoubleLine : '*').c_str());
  for (std::size_t i = 0; i < players.size(); ++i) {
    colour(11);
    std::fputs(rank_column(slot_order, i).c_str(), stdout);
    colour(common::alignment_colour(players[i].rightlvl));
    std::printf("%s\r\n", row_text(players[i]).c_str());
  }
  colour(7);
  if (players.empty()) std::printf("%s%s\r\n", indent.c_str(), kNobody);
  colour(11);
  std::printf("\r\n%s\r\n", order_note(slot_order));
  if (ansi) std::fputs("\x1b[0m", stdout);
}

constexpr const char* kPageHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Pewbrawl: The Scoreboard</title>\n"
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
  switch (common::alignment_colour(rightlvl)) {
    case 10: return "good";
    case 12: return "evil";
    default: return "neutral";
  }
}

// The standing without the padding the fixed-width board needs.
std::string standing_word(int rightlvl) {
  std::string word = common::alignment(rightlvl);
  return word.substr(0, word.find(' '));
}

void print_html(const std::vector<common::player>& players, bool slot_order) {
  std::fputs(kPageHead, stdout);
  std::printf("<h1>%s</h1>\n<table>\n<tr>", html_escaped(common::kScoreTitle).c_str());
  if (!slot_order) std::fputs("<th>#</th>", stdout);
  std::fputs("<th>Pastor</th><th>G/N/E</th><th>Church Membership</th></tr>\n", stdout);
  for (std::size_t i = 0; i < players.size(); ++i) {
    const common::player& p = players[i];
    std::printf("<tr class=\"%s\">", standing_class(p.rightlvl));
    if (!slot_order) std::printf("<td class=\"num\">%zu</td>", i + 1);
    std::printf("<td>%s</td><td>%s</td><td class=\"num\">%d</td></tr>\n",
                html_escaped(printable(p.handle.str())).c_str(), standing_word(p.rightlvl).c_str(),
                p.congsize);
  }
  std::fputs("</table>\n", stdout);
  if (players.empty()) std::printf("<p>%s</p>\n", kNobody);
  std::printf("<p>%s</p>\n</body>\n</html>\n", order_note(slot_order));
}

}  // namespace

int main(int argc, char** argv) {
  options opts;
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
  const std::vector<common::player> players = board(opts.slots);
  switch (opts.fmt) {
    case format::text: print_board(players, opts.slots, false); break;
    case format::ansi: print_board(players, opts.slots, true); break;
    case format::html: print_html(players, opts.slots); break;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
