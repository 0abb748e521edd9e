// Each drop-file format as a BBS writes it: the door finds it in the game
// directory, keys the player on the caller's name in it and talks to him in
// the emulation it names.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

TEST(DropFiles, EachFormatFromABbs) {
  struct row {
    const char* fixture;  // in tests/fixtures/dropfiles
    const char* as;       // its name in the game directory
    const char* name;     // the player's key
    bool ansi;
  } rows[] = {
      {"door32.sys", "door32.sys", "Ann Able", true},
      {"DOOR.SYS", "DOOR.SYS", "BOB BAKER", true},
      {"door31.sys", "DOOR.SYS", "CAL COOK", false},
      {"DORINFO1.DEF", "DORINFO1.DEF", "DAN DRAKE", true},
      {"CHAIN.TXT", "CHAIN.TXT", "Eve Evans", true},
      {"CALLINFO.BBS", "callinfo.bbs", "FRED FOX", false},
      {"SFDOORS.DAT", "SFDOORS.DAT", "Gil Green", true},
  };
  for (const row& c : rows) {
    GameDir dir;
    std::filesystem::copy_file(std::string(PEWBR_FIXTURES) + "/dropfiles/" + c.fixture, dir.file(c.as));
    const Result r = play(dir, "xxBrother Bob\rxxQyx");
    EXPECT_EQ(r.status, 0) << c.fixture << ": " << r.errors;
    EXPECT_EQ(dir.names()[1].str(), c.name) << c.fixture;
    EXPECT_EQ(dir.player(1).handle.str(), "Brother Bob") << c.fixture;
    EXPECT_EQ(r.screen.find('\x1b') != std::string::npos, c.ansi) << c.fixture;
  }
}

// A DOOR32.SYS line by line, with `name` as the caller's name.
void write_door32_named(const std::string& path, const std::string& name) {
  std::ofstream(path, std::ios::binary) << "0\r\n0\r\n38400\r\nTest BBS\r\n7\r\n" << name << "\r\nAlias\r\n20\r\n60\r\n0\r\n1\r\n";
}

// A node directory keeps every door's drop file: the BBS writes this door's
// just before starting it, so the newest is the caller's.
TEST(DropFiles, TheFileWrittenLastWinsInANodeDirectory) {
  GameDir dir;
  const std::string node = dir.file("node1");
  std::filesystem::create_directory(node);
  write_door32_named(node + "/DOOR32.SYS", "Stale Sam");
  std::filesystem::last_write_time(node + "/DOOR32.SYS",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(30));
  std::filesystem::copy_file(std::string(PEWBR_FIXTURES) + "/dropfiles/DOOR.SYS", node + "/DOOR.SYS");
  const Result r = play(dir, "xxBrother Bob\rxxQyx", 1, {"/D" + node});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.names()[1].str(), "BOB BAKER");
}

// /N3 reads DORINFO3.DEF and nothing else, whatever lies beside it.
TEST(DropFiles, NodeSwitchReadsOnlyItsDorinfo) {
  GameDir dir;
  std::filesystem::copy_file(std::string(PEWBR_FIXTURES) + "/dropfiles/DORINFO1.DEF", dir.file("DORINFO3.DEF"));
  write_door32_named(dir.file("DOOR32.SYS"), "Stray Sam");
  const Result r = play(dir, "xxBrother Bob\rxxQyx", 1, {"/N3"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.names()[1].str(), "DAN DRAKE");
}

// The path after /D is taken whole: cut to 59 characters, .../node12 would
// become .../node1 and node 12's caller would play node 1's player.
TEST(DropFiles, ALongDropFilePathIsTakenWhole) {
  GameDir dir;
  const std::string base = dir.path() + "/" + std::string(54 - dir.path().size() - 2, 'p') + "/";
  ASSERT_EQ((base + "node1").size(), 59u);
  std::filesystem::create_directories(base + "node1");
  std::filesystem::create_directories(base + "node12");
  write_door32_named(base + "node1/DOOR32.SYS", "Node One");
  write_door32_named(base + "node12/DOOR32.SYS", "Node Twelve");
  const Result r = play(dir, "xxBrother Bob\rxxQyx", 1, {"/D" + base + "node12"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.names()[1].str(), "Node Twelve");
}

// The name table keys 35 characters: a longer name, or one holding a NUL or
// another control byte, would fold two callers onto one player. The caller
// is told his name cannot be used, the sysop why, and nothing is written.
TEST(DropFiles, NamesTheGameCannotKeepAreRefused) {
  struct row {
    std::string name;
    const char* detail;
  } rows[] = {
      {"Bartholomew Fitzgerald-Montgomery IV", "is 36 characters long; the game keeps at most 35"},
      {std::string("Bartholomew\0Junior", 19), "holds the control byte 0x00 at character 12"},
      {"Ann\x1b[2JAble", "holds the control byte 0x1B at character 4"},
  };
  for (const row& c : rows) {
    GameDir dir;
    dir.add_player(1, "Bartholomew Fitzgerald-Montgomery I", evangelist("Barty"));
    dir.add_player(2, "Bartholomew", evangelist("Bart"));
    write_door32_named(dir.file("DOOR32.SYS"), c.name);
    const auto before = dir.snapshot();
    const Result r = play(dir, "xxxQyx", 1, {"/D."});
    EXPECT_EQ(r.status, 1) << c.detail;
    EXPECT_EQ(r.screen,
              "Your BBS name cannot be used in this game: it is too long, or holds a character the game cannot "
              "keep.\r\n");
    EXPECT_NE(r.errors.find("DOOR32.SYS: the caller's name " + std::string(c.detail)), std::string::npos) << r.errors;
    EXPECT_EQ(dir.snapshot(), before) << c.detail;
  }
}

}  // namespace
}  // namespace e2e
