// A caller who hangs up at any prompt, a caller who types anything at all,
// and data files damaged or written by older games: the door ends or goes on
// safely and the files hold only whole changes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// A visit through most locations, one key at a time: the town, a church
// bought and named, the church, the whorehouse, the alley and its money
// shop, a wire, spying, the welfare form, and the quit.
const std::vector<std::string> kScriptedVisit = {
    "x", "x", "x",                                  // intro, notices, messages
    "B", "x",                                       // own statistics
    "C", "7", "\r",                                 // to the 7th street
    "A", "Y", "H", "o", "l", "y", "\r", "Y", "x",   // a church, named
    "D", "x",                                       // literature
    "E", "2", "\r", "x",                            // radio time
    "J", "A", "x", "E", "x", "X",                   // church: choir, pews
    "I", "C", "1", "\r", "N", "x",                  // water at the bar
    "E", "D", "B", "2", "\r", "5", "\r", "x",        // alley, money shop, $500 wired
    "B", "X",                                       // back out
    "G", "2", "\r", "x",                            // spy on slot 2
    "L", "x",                                       // scoreboard
    "K", "Y", "A", "n", "n", "\r", "1", " ", "M",   // the welfare form: name,
    "a", "i", "n", "\r", "4", "2", "\r", "2", "\r",   // address, card, race,
    "N", "x",                                       // not an alien
    "Q", "Y"};

void two_players(const GameDir& dir) {
  common::player ann = evangelist("Ann");
  ann.money = 100000.0f;
  dir.add_caller(1, "Ann Able", ann);
  common::player bob = evangelist("Bob");
  bob.church = 20;
  bob.congsize = 30;
  dir.add_player(2, "Bob Baker", bob);
}

// What the caller has seen after each key, typed one at a time with time
// for the door to answer.
std::vector<std::string> screens_after_each_key() {
  GameDir dir;
  two_players(dir);
  Door door(dir, {"/D."});
  std::vector<std::string> screens;
  for (const std::string& key : kScriptedVisit) {
    door.type(key);
    door.settle(std::chrono::milliseconds(150), std::chrono::seconds(10));
    screens.push_back(door.screen());
  }
  door.finish();
  return screens;
}

// What a hang-up after key k leaves: what was done, and where the caller
// leaves the list of rivals to spy on, the three minutes choosing one would
// have cost him.
std::map<std::string, std::vector<uint8_t>> left_after(
    std::size_t k, std::map<std::string, std::vector<uint8_t>> files) {
  const std::size_t spy = static_cast<std::size_t>(
      std::find(kScriptedVisit.begin(), kScriptedVisit.end(), "G") - kScriptedVisit.begin());
  if (k != spy && k != spy + 1) return files;
  std::vector<uint8_t>& records = files[common::kPlayerFile.name];
  const auto ann = records.begin() + common::kPlayerSize;
  common::player_bytes bytes{};
  std::copy(ann, ann + common::kPlayerSize, bytes.begin());
  common::player p = common::decode_player(bytes);
  p.plytime = static_cast<int16_t>(p.plytime - 3);
  bytes = common::encode_player(p);
  std::copy(bytes.begin(), bytes.end(), ann);
  return files;
}

TEST(HangUp, AtEveryPromptEndsAtOnceAndKeepsExactlyWhatWasDone) {
  const auto screens = screens_after_each_key();
  // The script went where it meant to go.
  for (const char* sight : {"Church is now in business", "OK. You have bought 2 hours",
                            "OK. The money has been sent.", "The Right Reverend Bob",
                            "OK. Keep watching your mailbox.", "Drive carefully"})
    ASSERT_NE(screens.back().find(sight), std::string::npos) << sight << "\n" << screens.back();
  std::string typed;
  for (std::size_t k = 0; k + 1 < kScriptedVisit.size(); ++k) {
    typed += kScriptedVisit[k];
    GameDir dir;
    two_players(dir);
    Door door(dir, {"/D."});
    door.type(typed);
    const std::string& expected = screens[k];
    for (int wait = 0; wait < 100 && door.screen().size() < expected.size(); ++wait)
      door.settle(std::chrono::milliseconds(100), std::chrono::milliseconds(200));
    ASSERT_EQ(door.screen(), expected) << "after key " << k;
    const auto before = dir.snapshot();
    const Result r = door.finish();
    EXPECT_EQ(r.status, 0) << "after key " << k;
    EXPECT_EQ(r.screen, expected) << "after key " << k;
    EXPECT_EQ(dir.snapshot(), left_after(k, before)) << "after key " << k;
  }
}

// Every text a caller can type into a data file keeps to the characters its
// prompt takes.
void expect_typed_texts_clean(const GameDir& dir, const std::string& context) {
  auto within = [&](const std::string& text, char lo, char hi, const char* what) {
    for (const char c : text)
      EXPECT_TRUE(c >= lo && c <= hi) << context << ": " << what << " holds byte "
                                      << static_cast<int>(static_cast<unsigned char>(c));
  };
  for (int s = 0; s < common::kSlots; ++s) {
    const common::player p = dir.player(s);
    within(p.handle.str(), ' ', 'z', "a handle");
    within(p.churchnam.str(), ' ', '\x7f', "a church name");
  }
  const auto walls = dir.read_bytes(common::kGraffitiFile.name);
  for (std::size_t at = 0; at + 160 <= walls.size(); at += 160) {
    const char* entry = reinterpret_cast<const char*>(walls.data() + at);
    within(std::string(entry, strnlen(entry, 160)), ' ', 'z', "a graffito");
  }
}

// Types `keys` a little at a time and reads the screen in between, so that
// neither side blocks on a full pipe; then hangs up.
Result feed(const GameDir& dir, const std::string& keys, unsigned seed) {
  Door door(dir, {"/D."}, seed);
  constexpr std::size_t kChunk = 1024;
  for (std::size_t at = 0; at < keys.size(); at += kChunk) {
    if (!door.settle(std::chrono::milliseconds(1), std::chrono::seconds(1))) break;
    door.type(keys.substr(at, kChunk));
  }
  return door.finish();
}

// Random bytes at every prompt: any byte value, NULs, ESC sequences, 0xFF,
// lines far longer than any field. A new caller starts, so the handle
// prompt gets them too.
TEST(HostileCaller, RandomBytesEndTheVisitCleanlyAndStoreOnlyAllowedCharacters) {
  const std::string ansi_bits[] = {"\x1b[A", "\x1b[1;31m", "\x1bOP", "\x1b", "\xff\xfb\x01",
                                   std::string(1, '\0'), std::string(300, 'W'), "\r\n", "\r\0"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    GameDir dir;
    // Two runs meet the handle prompt of a new caller; the others play on.
    if (seed <= 2) {
      dir.write_door32("Ann Able");
    } else {
      common::player ann = evangelist("Ann");
      ann.money = 500000.0f;
      dir.add_caller(1, "Ann Able", ann);
    }
    dir.add_player(2, "Bob Baker", evangelist("Bob"));
    std::mt19937 rng(seed);
    std::string keys;
    // The first runs lean on menu letters to get deep into the game.
    const std::size_t size = seed == 12 ? (std::size_t{2} << 20) : 64 * 1024;
    while (keys.size() < size) {
      const unsigned r = rng() % 16;
      if (r < 8) keys += static_cast<char>(rng() % 256);
      // Q and q would soon quit: they come only in the last run.
      if ((keys.back() | 0x20) == 'q' && seed < 12) keys.back() = 'x';
      else if (r < 12) keys += static_cast<char>('A' + rng() % 12);
      else if (r < 14) keys += static_cast<char>('0' + rng() % 10);
      else keys += ansi_bits[rng() % std::size(ansi_bits)];
    }
    const Result r = feed(dir, keys, seed);
    const std::string context = "seed " + std::to_string(seed);
    EXPECT_EQ(r.status, 0) << context;
    EXPECT_EQ(r.errors, "") << context;
    // An ASCII caller's screen: the game's texts and the echo of what the
    // prompts take, never the raw bytes he sent.
    for (const char c : {'\0', '\x1b', '\xff'})
      EXPECT_EQ(r.screen.find(c), std::string::npos)
          << context << ": byte " << static_cast<int>(static_cast<unsigned char>(c)) << " shown";
    expect_typed_texts_clean(dir, context);
  }
}

// Keys through the screens that show or use a record's fields: statistics,
// scoreboard, spying, the store, the church, sabotage, radio, TV, a move,
// the whorehouse's rooms, then the quit.
std::string tour() {
  std::string keys = kToMenu + "Bx" + "Lxx" + "G2\rx" + "HNx" + "JXx" + "IB2\r0\rxX" + "D\rx" +
                     "E1\rx" + "F1\rx" + "C5\r" + "AN" + "x" + "KN" + "x";
  for (int k = 0; k < 12; ++k) keys += "\rXxQY";
  return keys;
}

struct damage {
  const char* what;
  void (*apply)(common::player& p);
};

const damage kDamagedRecords[] = {
    {"wardrobe 50", [](common::player& p) { p.wardrobe = 50; }},
    {"wardrobe -3", [](common::player& p) { p.wardrobe = -3; }},
    {"wardrobe 32767", [](common::player& p) { p.wardrobe = 32767; }},
    {"street 0", [](common::player& p) { p.street = 0; }},
    {"street 5000", [](common::player& p) { p.street = 5000; }},
    {"street -32768", [](common::player& p) { p.street = -32768; }},
    {"church 5000", [](common::player& p) { p.church = 5000; p.congsize = 3000; }},
    {"church -5", [](common::player& p) { p.church = -5; }},
    {"church 32767", [](common::player& p) { p.church = 32767; p.congsize = 32767; p.choir = 32767; }},
    {"handle without NUL", [](common::player& p) { p.handle.bytes.fill('A'); }},
    {"church name without NUL", [](common::player& p) { p.church = 9; p.congsize = 5; p.churchnam.bytes.fill('B'); }},
    {"name without NUL", [](common::player& p) { p.name.bytes.fill('C'); }},
    {"scandal -7", [](common::player& p) { p.scandal = -7; }},
    {"scandal 32767", [](common::player& p) { p.scandal = 32767; }},
    {"radio and TV -5", [](common::player& p) { p.radtime = -5; p.tvtime = -5; }},
    {"radio and TV 30000", [](common::player& p) { p.radtime = 30000; p.tvtime = 30000; }},
    {"members -100", [](common::player& p) { p.church = 4; p.congsize = -100; p.choir = -100; }},
    {"checks -5", [](common::player& p) { p.checks = -5; }},
    {"drunk -3", [](common::player& p) { p.drunk = -3; }},
    {"drunk 32767", [](common::player& p) { p.drunk = 32767; }},
    {"rightlvl 32767", [](common::player& p) { p.rightlvl = 32767; }},
    {"rightlvl -32768", [](common::player& p) { p.rightlvl = -32768; }},
    {"plytime 32767", [](common::player& p) { p.plytime = 32767; }},
    {"svcfact -32768", [](common::player& p) { p.svcfact = -32768; }},
    {"money NaN", [](common::player& p) { p.money = std::numeric_limits<float>::quiet_NaN(); }},
    {"money infinite", [](common::player& p) { p.money = std::numeric_limits<float>::infinity(); }},
    {"money -1e30", [](common::player& p) { p.money = -1e30f; }},
    {"money 3e38", [](common::player& p) { p.money = 3e38f; }},
    {"award 2^31-1", [](common::player& p) { p.handouts.award = 2147483647; }},
    {"award negative", [](common::player& p) { p.handouts.award = -2147483647 - 1; }},
};

// Damaged records of the caller and of his rival: the door shows and uses
// them without reading outside a table, overflowing or looping, and ends
// normally.
TEST(HostileFiles, DamagedRecordsAreShownAndUsedSafely) {
  for (const damage& d : kDamagedRecords) {
    for (const int damaged : {1, 2}) {
      GameDir dir;
      common::player ann = evangelist("Ann");
      ann.money = 100000.0f;
      ann.church = 9;
      ann.congsize = 20;
      dir.add_caller(1, "Ann Able", ann);
      dir.add_player(2, "Bob Baker", evangelist("Bob"));
      common::player p = dir.player(damaged);
      d.apply(p);
      dir.set_player(damaged, p);
      const Result r = play(dir, tour());
      const std::string context = std::string(d.what) + " in slot " + std::to_string(damaged);
      EXPECT_EQ(r.status, 0) << context;
      EXPECT_EQ(r.errors, "") << context;
      EXPECT_NE(r.screen.find("Drive carefully"), std::string::npos) << context;
    }
  }
}

// pbmaint --force in the game directory; its exit status.
int run_pbmaint(const GameDir& dir) {
  const std::string command = "cd '" + dir.path() + "' && " + PBMAINT_BIN + " --force >/dev/null 2>&1";
  const int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct damaged_file {
  const char* what;
  const char* file;
  void (*apply)(std::vector<uint8_t>& bytes);
};

const damaged_file kDamagedFiles[] = {
    {"recipients above 24", "msgwaits.dat",
     [](std::vector<uint8_t>& b) {
       const uint8_t odd[] = {25, 100, 127, 0x80, 0xFF, 1, 2, 200};
       for (std::size_t i = 0; i < b.size(); ++i) b[i] = odd[i % std::size(odd)];
     }},
    {"message texts without NUL", "msg.dat",
     [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), uint8_t{0xFF}); }},
    {"negative day counters", "pewbr.daz",
     [](std::vector<uint8_t>& b) {
       for (std::size_t i = 2; i + 1 < b.size(); i += 2) common::put_i16(&b[i], -32768);
     }},
    {"day counters at the top", "pewbr.daz",
     [](std::vector<uint8_t>& b) {
       for (std::size_t i = 2; i + 1 < b.size(); i += 2) common::put_i16(&b[i], 32767);
     }},
    {"deletion limit below zero", "pewbr.daz", [](std::vector<uint8_t>& b) { common::put_i16(&b[0], -1); }},
    {"divine records of every value", "pewbr.dpi",
     [](std::vector<uint8_t>& b) {
       for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
     }},
    {"graffiti without NUL or letters", "graph.dat",
     [](std::vector<uint8_t>& b) {
       for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x80 + i % 128);
     }},
    {"user names without NUL", "pbusr.dat",
     [](std::vector<uint8_t>& b) { std::fill(b.begin() + 36 * 3, b.end(), uint8_t{'Z'}); }},
};

// Shared files damaged or written by other programs: a visit (with the
// restroom's walls) and pbmaint read them without reading outside a table or
// looping, and leave every file its size.
TEST(HostileFiles, DamagedSharedFilesAreReadSafely) {
  for (const damaged_file& d : kDamagedFiles) {
    GameDir dir;
    common::player ann = evangelist("Ann");
    ann.church = 9;
    ann.congsize = 20;
    dir.add_caller(1, "Ann Able", ann);
    dir.add_player(2, "Bob Baker", evangelist("Bob"));
    auto bytes = dir.read_bytes(d.file);
    d.apply(bytes);
    dir.write_bytes(d.file, bytes);
    const Result r = play(dir, kToMenu + "xIDFxxXxX" + tour());
    EXPECT_EQ(r.status, 0) << d.what;
    EXPECT_EQ(r.errors, "") << d.what;
    EXPECT_EQ(run_pbmaint(dir), 0) << d.what;
    for (const auto& f : common::kDataFiles)
      EXPECT_EQ(static_cast<int64_t>(dir.read_bytes(f.name).size()), f.size) << d.what << ": " << f.name;
  }
}

}  // namespace
}  // namespace e2e
