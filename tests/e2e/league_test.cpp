// pbleague between boards: its configuration, the packets it refuses, the
// standings pbscore --league and the door show, and a real league of four
// boards whose packets binkd carries over 127.0.0.1.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/league_packet.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that is missing or cannot be opened gives an empty
// string rather than an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites the file with exactly these bytes; the temporary stream is closed at the end of the
// statement, so the file is complete before the next line runs.
void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Left-justifies text in a column, for example padded("Hub", 5) is "Hub  "; longer text is
// returned whole, not cut.
std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Right-justifies a number in a column, for example right(70, 7) is "     70"; a number wider than
// the column is returned whole.
std::string right(long n, std::size_t width) {
  const std::string text = std::to_string(n);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A board of a test league: a game with its key and the mailer's directories.
class Board {
 public:
  // Each Board gets its own game directory with inbound and outbound created, then runs pbleague
  // keygen there and keeps the printed public key; construction throws if keygen fails or prints
  // fewer than two characters.
  Board(std::string address, std::string name) : address_(std::move(address)), name_(std::move(name)) {
    fs::create_directories(in());
    fs::create_directories(out());
    const Result r = league("keygen");
    if (r.status != 0 || r.screen.size() < 2) throw std::runtime_error("keygen failed: " + r.errors);
    // Drops the last character, the newline keygen prints after the key, so a 45-byte output gives
    // the 44-character key the keygen test expects.
    key_ = r.screen.substr(0, r.screen.size() - 1);
  }

  // The board's own game directory; every path below, and every program run for this board, is
  // rooted here.
  GameDir dir;
  const std::string& address() const { return address_; }
  const std::string& name() const { return name_; }
  const std::string& key() const { return key_; }
  std::string in() const { return dir.file("ftn/in"); }
  std::string out() const { return dir.file("ftn/out"); }

  // Runs pbleague in this board's directory with a single subcommand such as keygen, export,
  // import or hub.
  Result league(const std::string& command) const { return run_program(dir, PBLEAGUE_BIN, {command}); }
  // With no arguments, pbscore prints the league standings; the tests pass other flags such as
  // --html, --ansi or --slots explicitly.
  Result score(const std::vector<std::string>& args = {"--league"}) const {
    return run_program(dir, PBSCORE_BIN, args);
  }

  // league.ini's lines for a league of `boards` around `hub`.
  std::vector<std::string> ini(const std::string& league, const Board& hub,
                               const std::vector<const Board*>& boards) const {
    // The order of these lines is fixed, and the configuration test relies on it: index 0 is
    // league, 1 board, 2 name, 3 hub, 4 inbound, 5 outbound, 6 the [boards] section, and 7 onward
    // the keys. The first line's trailing "; ..." also checks that comments are accepted.
    std::vector<std::string> lines{"league   = " + league + "   ; the league's name",
                                   "board    = " + address_,
                                   "name     = " + name_,
                                   "hub      = " + hub.address_,
                                   "inbound  = " + in(),
                                   "outbound = " + out(),
                                   "[boards]"};
    // One "address = public key" line per board, in the order given, so in a Pair the hub is at
    // index 7 and the member at index 8.
    for (const Board* b : boards) lines.push_back(b->address_ + " = " + b->key_);
    return lines;
  }
  // Replaces league.ini with these lines, each ending in a newline; tests call this directly to
  // write a deliberately broken configuration.
  void write_ini(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    spit(dir.file("league.ini"), text);
  }
  void join(const std::string& league, const Board& hub, const std::vector<const Board*>& boards) const {
    write_ini(ini(league, hub, boards));
  }

  // The packets waiting in the outbound directory, oldest first.
  std::vector<std::string> queued() const {
    // Only .pbl files count as packets; flow files and anything else in the outbound directory are
    // ignored.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out()))
      if (e.path().extension() == ".pbl") names.push_back(e.path().string());
    // Sorting by full path orders the packets by file name, so the last element is the packet
    // exported most recently.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The raw bytes the board holds as standings, or an empty string before any have been stored.
  std::string standings() const { return slurp(dir.file("pbleague.dat")); }

 private:
  std::string address_;
  std::string name_;
  std::string key_;
};

// Does the mailer's work by hand: every packet `from` queued goes into the
// inbound directory of `to`, and the flow files are emptied.
void carry(const Board& from, const Board& to) {
  // Each packet keeps its file name when it is renamed into the receiver's inbound. Afterwards the
  // sender's .flo and .hlo files are deleted, so the next export starts with a fresh flow file
  // that lists only its own packets.
  for (const std::string& p : from.queued()) fs::rename(p, to.in() + "/" + fs::path(p).filename().string());
  for (const auto& e : fs::directory_iterator(from.out()))
    if (e.path().extension() == ".flo" || e.path().extension() == ".hlo") fs::remove(e.path());
}

// A test player who has a church and the given congregation and money; congsize is narrowed to
// int16_t, which the small test values always fit.
common::player preacher(const std::string& handle, int congsize, float money) {
  common::player p = evangelist(handle);
  p.church = 10;
  p.congsize = static_cast<int16_t>(congsize);
  p.money = money;
  return p;
}

// A hub and one member, each with a player, joined in one league.
struct Pair {
  // The hub is listed first and serves as its own hub; the member names it as hub, so both
  // configurations carry the same league name and the same two keys.
  Board hub{"21:1/100", "Hub Central"};
  Board member{"21:1/101", "The Old Pulpit BBS"};
  Pair() {
    hub.dir.add_player(1, "Hal", preacher("Hubert", 30, 100.0f));
    member.dir.add_player(2, "Meg", preacher("Sister Meg", 50, 200.0f));
    // Both boards get identical [boards] lists, so each can verify the other's signatures.
    for (const Board* b : {&hub, &member}) b->join("Shaz League", hub, {&hub, &member});
  }
};

// The key file must be 64 bytes with mode 0600, and the printed public key must be 44 characters.
TEST(League, KeygenMakesAPrivateKeyAndNeverOverwritesIt) {
  Board b("21:1/101", "A Board");
  struct stat st {};
  ASSERT_EQ(stat(b.dir.file("league.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 64);
  EXPECT_EQ(b.key().size(), 44u) << b.key();
  const std::string key = slurp(b.dir.file("league.key"));
  // A second keygen without --force must fail with status 1 and leave the key file byte-for-byte
  // unchanged.
  const Result again = b.league("keygen");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.errors.find("league.key exists already"), std::string::npos) << again.errors;
  EXPECT_EQ(slurp(b.dir.file("league.key")), key);
  // A key others may read is refused before it signs anything.
  Pair league;
  // Mode 0640 makes the key readable by the group, which is enough for export to refuse before it
  // writes any packet.
  chmod(league.member.dir.file("league.key").c_str(), 0640);
  const Result exposed = league.member.league("export");
  EXPECT_EQ(exposed.status, 1);
  EXPECT_EQ(exposed.errors, "pbleague: league.key may be read by others; chmod 600 league.key\n");
  EXPECT_TRUE(league.member.queued().empty());
  // Runs in the first board's directory, not the Pair's; --force replaces the key, and both the
  // file and the printed public key must then differ from before.
  const Result forced = run_program(b.dir, PBLEAGUE_BIN, {"keygen", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.errors;
  EXPECT_NE(slurp(b.dir.file("league.key")), key);
  EXPECT_NE(forced.screen, b.key() + "\n");
}

TEST(League, ConfigurationErrorsNameTheLineOrTheKey) {
  Pair league;
  // A configuration known to be valid; each case below changes one line of a copy of it.
  const std::vector<std::string> good =
      league.member.ini("Shaz League", league.hub, {&league.hub, &league.member});
  // line is the 0-based index to replace, or good.size() to append a line as the 10th; an empty
  // text removes that line instead.
  struct Case {
    std::size_t line;  // 0-based line replaced, or good.size() to add one
    std::string text;  // empty: the line is removed
    std::string error;
  };
  const Case cases[] = {
      {0, "colour = red", "league.ini line 1: unknown key \"colour\""},
      {1, "board = 21:1", "league.ini line 2: bad value \"21:1\" for board: not an FTN address"},
      {1, "board = 21:1/70000", "league.ini line 2: bad value \"21:1/70000\" for board"},
      {2, "name = " + std::string(31, 'x'), "league.ini line 3: bad value"},
      {5, "", "league.ini: the key \"outbound\" is missing"},
      {4, "inbound = ftn/in", "league.ini line 5: bad value \"ftn/in\" for inbound: not an absolute path"},
      {2, "league = Again", "league.ini line 3: \"league\" is given twice (first on line 1)"},
      {6, "[members]", "league.ini line 7: unknown section \"[members]\""},
      {7, "21:1/100 = bm90IGEga2V5", "league.ini line 8: bad value for 21:1/100: not a public key"},
      {8, "", "league.ini: this board 21:1/101 is not listed under [boards]"},
      {good.size(), "22:1/5 = " + league.hub.key(), "league.ini: board 22:1/5 is not in the hub's zone 21"},
      {good.size(), "name here", "league.ini line 10: not a \"key = value\" line"},
      {8, "21:1/101 = " + league.hub.key(),
       "league.key is not the key listed for this board 21:1/101 in league.ini"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    if (c.line == lines.size())
      lines.push_back(c.text);
    else if (c.text.empty())
      lines.erase(lines.begin() + static_cast<long>(c.line));
    else
      lines[c.line] = c.text;
    league.member.write_ini(lines);
    const Result r = league.member.league("export");
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.text << "\n" << r.errors;
    // Each broken configuration produces exactly one error line: the first fault ends the run.
    EXPECT_EQ(count(r.errors, "\n"), 1) << r.errors;
    // A configuration error must stop export before it queues anything.
    EXPECT_TRUE(league.member.queued().empty()) << c.text;
  }
}

TEST(League, ExportSignsAGrowingSequenceAndListsThePacketInTheHubsFlowFile) {
  Pair league;
  // Two exports in a row give two separately signed packets, so the sequence must increase between
  // them.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(league.member.league("export").status, 0);
  const std::vector<std::string> packets = league.member.queued();
  ASSERT_EQ(packets.size(), 2u);
  // The hub is 21:1/100: net 1, node 100 in hexadecimal; "^" has the mailer delete it once sent.
  EXPECT_EQ(slurp(league.member.out() + "/00010064.flo"), "^" + packets[0] + "\n^" + packets[1] + "\n");
  // No busy flag may be left behind, otherwise the mailer would skip this node.
  EXPECT_FALSE(fs::exists(league.member.out() + "/00010064.bsy"));
  common::league::packet first, second;
  const std::string a = slurp(packets[0]), b = slurp(packets[1]);
  // Both packets must decode without a fault; the boolean passed here differs from the false that
  // is used when decoding standings.
  ASSERT_EQ(
      common::league::decode(std::span(reinterpret_cast<const uint8_t*>(a.data()), a.size()), true, first),
      common::league::fault::none);
  ASSERT_EQ(
      common::league::decode(std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()), true, second),
      common::league::fault::none);
  EXPECT_LT(first.sequence, second.sequence);
  // league.seq holds the last sequence used, as decimal text followed by a newline.
  EXPECT_EQ(slurp(league.member.dir.file("league.seq")), std::to_string(second.sequence) + "\n");
  // A member's packet carries only its own board: one board record holding the single player
  // Sister Meg with 50 members.
  ASSERT_EQ(second.boards.size(), 1u);
  ASSERT_EQ(second.boards[0].rows.size(), 1u);
  EXPECT_EQ(second.boards[0].rows[0].handle.str(), "Sister Meg");
  EXPECT_EQ(second.boards[0].rows[0].congsize, 50);
  EXPECT_EQ(second.boards[0].name.str(), "The Old Pulpit BBS");
}

// Each hostile packet lands in the hub's inbound after a good exchange; the
// hub refuses it with its reason, moves it to bad/ and keeps its standings.
TEST(League, HostilePacketsAreRejectedWithTheirReasonAndChangeNothing) {
  Pair league;
  // The stranger's configuration lists itself and the hub, but the hub's configuration does not
  // list the stranger, so its packets fail the membership check.
  Board stranger("21:1/999", "Stranger BBS");
  stranger.dir.add_player(1, "Sid", preacher("Sid", 900, 1.0f));
  stranger.join("Shaz League", league.hub, {&league.hub, &stranger});
  ASSERT_EQ(league.member.league("export").status, 0);
  // The first export is saved before the second, so it can be replayed later with a sequence lower
  // than the one the hub has accepted.
  const std::string older = slurp(league.member.queued().at(0));
  ASSERT_EQ(league.member.league("export").status, 0);
  carry(league.member, league.hub);
  const Result first = league.hub.league("import");
  ASSERT_EQ(first.status, 0) << first.errors;
  ASSERT_EQ(first.errors, "");
  // The standings after one good import; every rejection below must leave them byte-for-byte the
  // same.
  const std::string held = league.hub.standings();
  ASSERT_FALSE(held.empty());

  // A fresh, good packet of the member's to spoil.
  auto fresh = [&] {
    EXPECT_EQ(league.member.league("export").status, 0);
    const std::string bytes = slurp(league.member.queued().back());
    carry(league.member, league.hub);
    for (const auto& e : fs::directory_iterator(league.hub.in())) fs::remove(e.path());
    return bytes;
  };
  // What `b` sends with `command` under the configuration `ini`.
  auto from_board = [&](const Board& b, const std::vector<std::string>& ini, const std::string& command) {
    b.write_ini(ini);
    EXPECT_EQ(b.league(command).status, 0);
    const std::string bytes = slurp(b.queued().back());
    carry(b, stranger);
    return bytes;
  };
  std::string forged = fresh();
  // Flips the lowest bit of a byte just past the header and the board record; the signed contents
  // change, so the member's signature no longer matches.
  forged[common::league::kHeaderSize + common::league::kBoardSize + 1] ^= 1;  // the handle
  std::vector<std::string> other =
      league.member.ini("Other League", league.hub, {&league.hub, &league.member});
  // Here the member names itself as hub, which lets it run "hub" and produce a table that the real
  // hub must refuse.
  std::vector<std::string> self_hub =
      league.member.ini("Shaz League", league.member, {&league.hub, &league.member});
  const std::string good = fresh();
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  // Array elements are initialised in order, so the from_board calls run here: the stranger's
  // export, then the member's export under another league name, then the member's table made as a
  // self-declared hub.
  const Case cases[] = {
      {"forged", forged, "has a bad signature (not signed with 21:1/101's key)"},
      {"stranger",
       from_board(stranger, stranger.ini("Shaz League", league.hub, {&league.hub, &stranger}), "export"),
       "comes from a board not in the league (\"21:1/999\")"},
      {"replayed", older, "is older than the standings held (sequence "},
      {"other-league", from_board(league.member, other, "export"),
       "is for another league (\"Other League\")"},
      {"truncated", good.substr(0, good.size() / 2), "is truncated"},
      {"oversized", good + std::string(common::league::kMaxSize, '\0'),
       "is too large (the limit is 4194304 bytes)"},
      {"not-a-packet", "Hello, sysop!\n", "is not a league packet"},
      {"version-2", std::string(good).replace(8, 1, 1, '\x02'),
       "has a format version this program does not know"},
      {"member-table", from_board(league.member, self_hub, "hub"),
       "is a table from 21:1/101, not from the hub"},
  };
  // from_board left the member's configuration as self_hub; this restores the shared configuration
  // before the hub imports anything.
  league.member.join("Shaz League", league.hub, {&league.hub, &league.member});
  for (const Case& c : cases) {
    const std::string name = "league-" + c.name + ".pbl";
    // Each hostile packet is written under a league-*.pbl name so that import picks it up.
    spit(league.hub.in() + "/" + name, c.bytes);
    const Result r = league.hub.league("import");
    // A rejected packet is not a failure of the run: import still exits with status 0.
    EXPECT_EQ(r.status, 0) << c.name;
    // rfind with position 0 tests for a prefix, so the message must begin exactly with "pbleague:
    // rejected <name>: it <reason>".
    EXPECT_EQ(r.errors.rfind("pbleague: rejected " + name + ": it " + c.reason, 0), 0u) << r.errors;
    EXPECT_EQ(count(r.errors, "\n"), 1) << r.errors;
    // The refused file is kept byte-for-byte in bad/ and removed from the inbound, so the next
    // import does not see it again.
    EXPECT_EQ(slurp(league.hub.in() + "/bad/" + name), c.bytes) << c.name;
    EXPECT_FALSE(fs::exists(league.hub.in() + "/" + name)) << c.name;
    EXPECT_EQ(league.hub.standings(), held) << c.name;
  }
  // What is no file to read goes to bad/ too, without a wait.
  ASSERT_EQ(mkfifo((league.hub.in() + "/league-fifo.pbl").c_str(), 0600), 0);
  // A symbolic link pointing at the hub's own key file; it must be refused as a link rather than
  // read through.
  fs::create_symlink(league.hub.dir.file("league.key"), league.hub.in() + "/league-link.pbl");
  const Result odd = league.hub.league("import");
  // The expected output lists the fifo before the link, which matches their name order. Opening
  // the fifo for reading would block with no writer, so the test also checks that import finishes
  // at all.
  EXPECT_EQ(odd.status, 0);
  EXPECT_EQ(odd.errors,
            "pbleague: rejected league-fifo.pbl: it is not a regular file; moved to bad/\n"
            "pbleague: rejected league-link.pbl: it is a symbolic link; moved to bad/\n");
  // The fifo itself is moved into bad/, not just reported.
  EXPECT_TRUE(fs::is_fifo(league.hub.in() + "/bad/league-fifo.pbl"));
  EXPECT_EQ(league.hub.standings(), held);
  const Result shown = league.hub.score();
  EXPECT_NE(shown.screen.find("Sister Meg"), std::string::npos) << shown.screen;
  // Only the member's player appears in the standings; nothing from the stranger's refused packet
  // was taken.
  EXPECT_EQ(shown.screen.find("Sid"), std::string::npos) << shown.screen;
}

TEST(League, ControlBytesInAHandleAreTakenAndCleanedOnDisplay) {
  Pair league;
  // The literal is split after \x07 because a hex escape consumes every hex digit that follows,
  // and "E" is one; without the split, \x07E would become a single character.
  league.member.dir.add_player(3, "Eve",
                               preacher("Evil\x1b[2J\x07"
                                        "Eve<b>",
                                        70, 5.0f));
  ASSERT_EQ(league.member.league("export").status, 0);
  carry(league.member, league.hub);
  const Result r = league.hub.league("import");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  const Result text = league.hub.score();
  EXPECT_EQ(text.status, 0) << text.errors;
  // Each control byte is shown as "?": ESC and BEL become "?", while "[2J" and "<b>" stay as text.
  // The row is "  1. ", then the handle padded to 36, the board padded to 31, and the members
  // right-aligned in 7.
  EXPECT_NE(text.screen.find("  1. " + padded("Evil?[2J?Eve<b>", 36) + padded("The Old Pulpit BBS", 31) +
                             right(70, 7)),
            std::string::npos)
      << text.screen;
  EXPECT_EQ(text.screen.find('\x1b'), std::string::npos);
  const Result html = league.hub.score({"--league", "--html"});
  // HTML output escapes < and > as entities on top of the same control-byte cleaning.
  EXPECT_NE(html.screen.find("<td>Evil?[2J?Eve&lt;b&gt;</td><td>The Old Pulpit BBS</td>"), std::string::npos)
      << html.screen;
  const Result ansi = league.hub.score({"--league", "--ansi"});
  EXPECT_NE(ansi.screen.find("Evil?[2J?Eve<b>"), std::string::npos);
  // In ANSI mode the only clear-screen sequence may be pbscore's own, so the one from the handle
  // must have been neutralised.
  EXPECT_EQ(count(ansi.screen, "\x1b[2J"), 1) << "only pbscore's own clear screen";
}

TEST(League, ImportTwiceIsImportOnceAndTakesEveryPacketInOrder) {
  Pair league;
  ASSERT_EQ(league.member.league("export").status, 0);
  // The second export carries 60 members where the first carried 50, so the standings show which
  // packet won.
  league.member.dir.set_player(2, preacher("Sister Meg", 60, 200.0f));
  ASSERT_EQ(league.member.league("export").status, 0);
  carry(league.member, league.hub);
  // A file that is not a league packet must be left untouched by import.
  spit(league.hub.in() + "/unrelated.pkt", "echomail");
  const Result once = league.hub.league("import");
  EXPECT_EQ(once.status, 0);
  // Both packets are taken with no error; had the 60-member packet been handled first, the
  // 50-member one would have been rejected as older, so the empty errors show they were taken in
  // order.
  EXPECT_EQ(once.errors, "");
  const std::string held = league.hub.standings();
  EXPECT_NE(league.hub.score().screen.find(right(60, 7)), std::string::npos);
  const Result twice = league.hub.league("import");
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.errors, "");
  // A second import finds nothing new and leaves the standings byte-for-byte the same.
  EXPECT_EQ(league.hub.standings(), held);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(league.hub.in())) left.push_back(e.path().filename().string());
  // Every imported packet has been removed from the inbound; only the unrelated file remains.
  EXPECT_EQ(left, std::vector<std::string>{"unrelated.pkt"});
}

TEST(League, MembersTakeTablesOnlyFromTheirHub) {
  Pair league;
  Board rival("21:1/102", "Rival Hub");
  rival.dir.add_player(1, "Rob", preacher("Rob", 10, 1.0f));
  // The rival's key is listed, but only the hub's tables count.
  for (const Board* b : {&league.hub, &league.member, &rival})
    b->join("Shaz League", b == &rival ? rival : league.hub, {&league.hub, &league.member, &rival});
  ASSERT_EQ(rival.league("hub").status, 0);
  ASSERT_EQ(league.hub.league("hub").status, 0);
  // carry moves every table the rival queued, including the copy meant for the hub, into the
  // member's inbound; hence two rejections below.
  carry(rival, league.member);
  carry(league.hub, league.member);
  const Result r = league.member.league("import");
  EXPECT_EQ(r.status, 0);
  // The rival's copies for the member and for the hub both came.
  EXPECT_EQ(count(r.errors, "is a table from 21:1/102, not from the hub"), 2) << r.errors;
  // A member takes the league's standings from its hub alone.
  rival.join("Shaz League", league.hub, {&league.hub, &league.member, &rival});
  ASSERT_EQ(rival.league("export").status, 0);
  carry(rival, league.member);
  const Result direct = league.member.league("import");
  EXPECT_NE(direct.errors.find("it is a board's packet, which only the hub takes"), std::string::npos)
      << direct.errors;
  const Result shown = league.member.score();
  // The hub ran "hub" before any member packet reached it, so its table ranks only Hub Central: 1
  // player and 30 members. Board rows are the rank, the name padded to 31, the player count
  // right-aligned in 11, and the total in 12.
  EXPECT_NE(shown.screen.find("  1. " + padded("Hub Central", 31) + right(1, 11) + right(30, 12)),
            std::string::npos)
      << shown.screen;
  EXPECT_EQ(shown.screen.find("Rival Hub"), std::string::npos);
}

// The hub sends only the rows of the league's top 20 preachers; a member
// ranks the boards by their totals all the same and shows the hub's table.
TEST(League, ATableCarriesTheTopPreachersAndEveryBoardShowsTheSame) {
  Pair league;
  // Slot s gets s % 7 members and $10·s, which produces ties: slots 6, 13 and 20 each have 6
  // members.
  for (int slot = 1; slot <= 24; ++slot)
    league.member.dir.add_player(slot, numbered("U", slot),
                                 preacher(numbered("P", slot), slot % 7, 10.0f * slot));
  ASSERT_EQ(league.member.league("export").status, 0);
  carry(league.member, league.hub);
  ASSERT_EQ(league.hub.league("hub").status, 0);
  carry(league.hub, league.member);
  const Result r = league.member.league("import");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  const Result shown = league.member.score();
  // The member's display of the hub's table must match the hub's own display exactly.
  EXPECT_EQ(shown.screen, league.hub.score().screen);
  long total = 0;
  // Sums 1..6 three times (21 each) plus 1+2+3 for slots 22 to 24, so total is 69; this beats the
  // hub's 30 and puts the member first.
  for (int slot = 1; slot <= 24; ++slot) total += slot % 7;
  EXPECT_NE(shown.screen.find("  1. " + padded("The Old Pulpit BBS", 31) + right(24, 11) + right(total, 12)),
            std::string::npos)
      << shown.screen;
  // Ties on members go to the richer: P20 (6 members, $200) before P13 (6, $130).
  EXPECT_LT(shown.screen.find("P20"), shown.screen.find("P13"));
  common::league::packet held;
  const std::string bytes = league.member.standings();
  // The stored standings decode as a packet; across its boards it must hold exactly 20 player
  // rows.
  ASSERT_EQ(common::league::decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                   false, held),
            common::league::fault::none);
  std::size_t rows = 0;
  for (const auto& b : held.boards) rows += b.rows.size();
  EXPECT_EQ(rows, 20u);
  // The door shows the same table, 20 lines a page.
  league.member.dir.add_caller(7, numbered("U", 7), preacher(numbered("P", 7), 0, 70.0f));
  const Result door = play(league.member.dir, kToMenu + "LxyxxQy");
  EXPECT_EQ(door.status, 0);
  // pbscore ends lines with "\r\n" while the door writes "\n\r"; the expected text is converted
  // before comparing.
  std::string table = shown.screen;
  for (std::size_t at = 0; (at = table.find("\r\n", at)) != std::string::npos; at += 2)
    table.replace(at, 2, "\n\r");
  // Finds the offset just past the 20th line end, where the door's first page must stop.
  const std::size_t cut = [&] {
    std::size_t at = 0;
    for (int line = 0; line < 20; ++line) at = table.find("\n\r", at) + 2;
    return at;
  }();
  // The first 20 lines must be followed by the door's pause prompt, and the remaining lines must
  // appear after that, each page ending in the same prompt.
  const std::size_t first = door.screen.find(table.substr(0, cut) + "\n\rPress any key...");
  ASSERT_NE(first, std::string::npos) << door.screen;
  EXPECT_NE(door.screen.find(table.substr(cut) + "\n\rPress any key...", first + cut), std::string::npos)
      << door.screen;
}

TEST(League, ScoreSaysWhenNoStandingsHaveArrived) {
  Pair league;
  const Result r = league.member.score();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen, "No league standings have arrived yet.\r\n");
  // --slots together with --league is rejected with status 2.
  EXPECT_EQ(league.member.score({"--league", "--slots"}).status, 2);
}

// The door asks after its scoreboard only when the game is in a league; a
// game without one shows exactly what it always has.
TEST(League, TheDoorOffersTheStandingsOnlyInALeague) {
  Pair league;
  league.hub.dir.add_caller(3, "Hank", preacher("Hank", 12, 9.0f));
  // The hub builds a table from its own players alone, so Hubert (30) ranks above Hank (12).
  ASSERT_EQ(league.hub.league("hub").status, 0);
  const Result yes = play(league.hub.dir, kToMenu + "LyxQy");
  EXPECT_EQ(yes.status, 0);
  // The door asks this question only for a game in a league; the plain game below must show the
  // pause prompt in its place.
  const std::string question = "\n\r\n\r\n\rView the league standings? (y/N)";
  EXPECT_NE(yes.screen.find(question), std::string::npos);
  EXPECT_NE(yes.screen.find("The League Standings: Shaz League\n\r"), std::string::npos) << yes.screen;
  EXPECT_NE(
      yes.screen.find("  1. " + padded("Hubert", 36) + padded("Hub Central", 31) + right(30, 7) + "\n\r"),
      std::string::npos);
  EXPECT_NE(yes.screen.find("  2. " + padded("Hank", 36) + padded("Hub Central", 31) + right(12, 7) + "\n\r"),
            std::string::npos);

  GameDir plain;
  plain.add_player(1, "Hal", preacher("Hubert", 30, 100.0f));
  plain.add_caller(3, "Hank", preacher("Hank", 12, 9.0f));
  const Result alone = play(plain, kToMenu + "LxQy");
  const Result declined = play(league.hub.dir, kToMenu + "LnQy");
  // A game in a league whose caller declines must differ from a game with no league only in that
  // question, which the plain game replaces with "Press any key...".
  std::string expected = declined.screen;
  const auto at = expected.find(question);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, question.size(), "\n\r\n\r\n\rPress any key...");
  EXPECT_EQ(alone.screen, expected);
  EXPECT_EQ(alone.screen.find("league"), std::string::npos);
}

// ---- A real league: four boards, each with its binkd on 127.0.0.1 ----

std::string binkd_path() {
  // Returns the first of these paths that is executable, or an empty string if binkd is not
  // installed.
  for (const char* p : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// Binding to port 0 (sin_port left at zero) makes the kernel choose a free loopback port, which is
// read back with getsockname before the socket is closed so that binkd can bind it.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Tries to connect up to 500 times, 10 ms apart, about five seconds in all, until something
// listens on the port.
bool accepts(int port) {
  for (int i = 0; i < 500; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct Mailer {
  const Board* board;
  int port;
  std::string config() const { return board->dir.file("binkd.cfg"); }
  std::string log() const { return board->dir.file("binkd.log"); }
};

// binkd's configuration for `m`, a link with a password to each of `links`.
void write_binkd_config(const Mailer& m, const std::vector<const Mailer*>& links) {
  const std::string d = m.board->dir.path();
  fs::create_directories(d + "/ftn/temp");
  std::string cfg = "domain fidonet " + m.board->out() + " 21\n" + "address " + m.board->address() +
                    "@fidonet\n" + "sysname \"" + m.board->name() +
                    "\"\nsysop \"Sysop\"\nlocation \"Test\"\n" + "nodeinfo 115200,TCP,BINKP\n" + "iport " +
                    std::to_string(m.port) + "\n" + "log " + m.log() + "\nloglevel 4\nconlog 0\npid-file " +
                    d + "/binkd.pid\n" + "inbound " + m.board->in() + "\ninbound-nonsecure " + d +
                    "/ftn/temp\n" + "temp-inbound " + d + "/ftn/temp\n";
  for (const Mailer* l : links)
    cfg +=
        "node " + l->board->address() + "@fidonet 127.0.0.1:" + std::to_string(l->port) + " league-secret\n";
  spit(m.config(), cfg);
}

// The last caller's visit on the board's door: literature three times, then quit.
void visit(const Board& b, unsigned seed) {
  // The seed makes the door's random events repeatable for each visit.
  const Result r = play(b.dir, kToMenu + "DxDxDxQy", seed);
  if (r.status != 0) throw std::runtime_error("visit failed: " + r.errors);
}

std::vector<std::string> names_in(const std::string& dir) {
  // Lists only regular files, by name, so subdirectories such as bad/ are ignored.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  return names;
}

// Waits until `dir` holds `n` packets (a mailer may still be renaming).
bool packets_arrive(const std::string& dir, std::size_t n) {
  for (int i = 0; i < 500; ++i) {
    std::size_t have = 0;
    for (const std::string& name : names_in(dir)) have += name.rfind("league-", 0) == 0;
    if (have >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(LeagueNetwork, FourBoardsOverBinkdShowOneTableMatchingThePlayers) {
  const std::string binkd = binkd_path();
  ASSERT_FALSE(binkd.empty()) << "binkd is not installed (apt-get install binkd)";
  Board hub("21:1/100", "Hub Central");
  Board m1("21:1/101", "The Old Pulpit BBS");
  Board m2("21:1/102", "Revival Tent");
  Board m3("21:1/103", "Sinners Anonymous");
  const std::vector<const Board*> boards{&hub, &m1, &m2, &m3};
  // All four boards share one configuration: the same league name, the same hub and all four keys.
  for (const Board* b : boards) b->join("Shaz League", hub, boards);

  std::vector<Mailer> mailers;
  for (const Board* b : boards) mailers.push_back({b, free_port()});
  // The hub links to the three members, and each member links only to the hub, so every packet
  // passes through the hub.
  write_binkd_config(mailers[0], {&mailers[1], &mailers[2], &mailers[3]});
  for (int i = 1; i < 4; ++i) write_binkd_config(mailers[i], {&mailers[0]});
  std::vector<std::unique_ptr<Background>> daemons;
  for (const Mailer& m : mailers) {
    // binkd runs with -s in the board's directory, and its console output goes to binkd.out for
    // the failure message.
    daemons.push_back(std::make_unique<Background>(m.board->dir.path(),
                                                   std::vector<std::string>{binkd, "-s", m.config()},
                                                   m.board->dir.file("binkd.out")));
    // Waits until this daemon listens before starting the next one; on failure the message shows
    // binkd's output and its log.
    ASSERT_TRUE(accepts(m.port)) << slurp(m.board->dir.file("binkd.out")) << slurp(m.log());
  }

  // Two players a board, each with a church, who hand out literature.
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const Board& b = *boards[i];
    for (int slot : {2, 5}) {
      const std::string user = "User" + std::to_string(i) + "_" + std::to_string(slot);
      // Board i, slot s starts with 10·i + s members and $100·s; the visits and pbmaint run
      // afterwards, so the expected table is read back from the records below rather than taken
      // from these values.
      b.dir.add_caller(slot, user,
                       preacher("Pastor " + std::to_string(i) + "-" + std::to_string(slot),
                                static_cast<int>(10 * i) + slot, 100.0f * slot));
      visit(b, static_cast<unsigned>(i * 10 + slot));
    }
    const Result maint = run_program(b.dir, PBMAINT_BIN, {});
    ASSERT_EQ(maint.status, 0) << maint.errors;
  }
  auto poll_hub = [&](const Mailer& m) {
    // -p with -P 21:1/100 makes one outgoing session to the hub and then exits; the status must be
    // 0.
    const Result r = run_program(m.board->dir, binkd, {"-p", "-P", "21:1/100", m.config()});
    ASSERT_EQ(r.status, 0) << r.errors << slurp(m.log());
  };
  for (int i = 1; i < 4; ++i) {
    const Result r = boards[i]->league("export");
    ASSERT_EQ(r.status, 0) << r.errors;
    poll_hub(mailers[i]);
    // The "^" in the flow file tells binkd to delete each packet once it has been sent.
    EXPECT_TRUE(boards[i]->queued().empty()) << "binkd deletes what it sent";
  }
  ASSERT_TRUE(packets_arrive(hub.in(), 3)) << slurp(mailers[0].log());
  // Only after all three member packets have arrived does the hub merge them into tables queued
  // for each member.
  const Result merged = hub.league("hub");
  ASSERT_EQ(merged.status, 0) << merged.errors;
  EXPECT_EQ(merged.errors, "");
  for (int i = 1; i < 4; ++i) {
    // A second poll by each member collects the table the hub queued for it, which it then imports
    // without error.
    poll_hub(mailers[i]);
    ASSERT_TRUE(packets_arrive(boards[i]->in(), 1)) << slurp(mailers[i].log());
    const Result r = boards[i]->league("import");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
  }
  // All mailers have finished their work; the Background objects are released before the records
  // and displays are read.
  daemons.clear();

  // What the players' records say, board by board.
  std::vector<std::pair<long, std::string>> totals;
  std::vector<std::string> rows;
  for (const Board* b : boards) {
    long total = 0;
    for (int slot : {2, 5}) {
      // The player record as it stands after the visits and pbmaint; its handle and congsize give
      // the expected player rows.
      const common::player p = b->dir.player(slot);
      total += p.congsize;
      rows.push_back(padded(p.handle.str(), 36) + padded(b->name(), 31) + right(p.congsize, 7) + "\r\n");
    }
    totals.push_back({total, b->name()});
  }
  const std::string table = hub.score().screen;
  // Every board must show exactly the same table as the hub.
  for (const Board* b : boards) EXPECT_EQ(b->score().screen, table) << b->name();
  std::size_t last = 0;
  // Sorts by total, highest first; stable_sort keeps ties in the order hub, m1, m2, m3.
  std::stable_sort(totals.begin(), totals.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < totals.size(); ++i) {
    // The board row is the rank right-aligned in 3, the board name padded to 31, 2 players
    // right-aligned in 11, and the total in 12; each row must appear no earlier than the previous
    // one.
    const std::string row = right(static_cast<long>(i + 1), 3) + ". " + padded(totals[i].second, 31) +
                            right(2, 11) + right(totals[i].first, 12) + "\r\n";
    const auto at = table.find(row);
    EXPECT_NE(at, std::string::npos) << row << table;
    EXPECT_GE(at, last) << row;
    last = at;
  }
  for (const std::string& row : rows) EXPECT_NE(table.find(row), std::string::npos) << row << table;
  // The table has 21 line ends in all, which include the 4 board rows and the 8 player rows
  // checked above.
  EXPECT_EQ(count(table, "\r\n"), 4 + 4 + 5 + 8) << table;
}

}  // namespace
}  // namespace e2e
