// The caller's BBS time: warnings as it runs low, then the end of the door.
// PEWBR_MINUTE_MS shortens the minutes of it so the test need not wait.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// The caller comes with 8 minutes of half a second and waits at the menu:
// he is told at 5, 2 and 1 minutes left, then the door ends with status 0,
// the files as the visit left them.
TEST(TimeLeft, WarningsThenTheEnd) {
  GameDir dir;
  dir.add_player(1, "Ann Able", evangelist("Bob"));
  std::ofstream(dir.file("DOOR32.SYS"), std::ios::binary)
      << "0\r\n0\r\n38400\r\nTest BBS\r\n7\r\nAnn Able\r\nAnn\r\n20\r\n8\r\n1\r\n1\r\n";
  Door door(dir, {"/D."}, 1, {"PEWBR_MINUTE_MS=500"});
  door.type(kToMenu);
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  const auto at_menu = dir.snapshot();
  EXPECT_TRUE(door.wait_for("You have 5 minutes left on the BBS."));
  EXPECT_TRUE(door.wait_for("You have 2 minutes left on the BBS."));
  EXPECT_TRUE(door.wait_for("You have 1 minute left on the BBS."));
  EXPECT_TRUE(door.wait_for("Your time on the BBS is used up. Returning you to the BBS."));
  const Result r = door.finish();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.snapshot(), at_menu);
  EXPECT_EQ(count(r.screen, "left on the BBS."), 3);
}

}  // namespace
}  // namespace e2e
