// Each drop-file format as a BBS writes it: the door finds it in the game
// directory, keys the player on the caller's name in it and talks to him in
// the emulation it names.

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace e2e
