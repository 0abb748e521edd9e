// The door under a pseudo-terminal, as BBS hosts run it: hang-ups during a
// pause, and the terminal left as it was found.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr char kColourReset[] = "\x1b[0m";

// A BBS drops the line while the door sits in the intro's 5-second pause:
// the door ends at once, not when the pause is over.
TEST(Terminal, HangUpEndsAPauseAtOnce) {
  GameDir dir;
  dir.write_door32("Ann Able", 1);
  PtyDoor door(dir, {"/D."}, {"PEWBR_FAST=0"});
  ASSERT_TRUE(door.wait_for("Press any key..."));
  door.type("x");
  ASSERT_TRUE(door.wait_for("Play fair, tithe often"));
  door.hang_up();
  EXPECT_EQ(door.reap(2s), 0) << "still pausing after the hang-up";
}

// Whatever ends the visit, an ANSI caller's terminal gets its colours back.
TEST(Terminal, ColoursAreResetAtEveryExit) {
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string keys;  // to where the door is ended
    int signal;        // sent at the menu, 0 for none
  } rows[] = {
      {"the caller quits", {"/D."}, kToMenu + "Qyx", 0},
      {"the sysop stops the door", {"/D."}, kToMenu, SIGTERM},
      {"local play, quitting", {}, "Sysop Sam\r" + kToMenu + "Qyx", 0},
  };
  for (const row& c : rows) {
    GameDir dir;
    common::player bob = evangelist("Bob");
    if (c.args.empty()) {
      dir.add_player(1, "Sysop Sam", bob);
    } else {
      dir.add_caller(1, "Bob", bob);
      dir.write_door32("Bob", 1);
    }
    PtyDoor door(dir, c.args, {"PEWBR_FAST=1"});
    door.type(c.keys);
    if (c.signal != 0) {
      ASSERT_TRUE(door.wait_for("Enter thy command >")) << c.name;
      kill(door.pid(), c.signal);
    }
    EXPECT_EQ(door.finish(), 0) << c.name;
    const std::string& screen = door.screen();
    ASSERT_GE(screen.size(), 4u) << c.name;
    EXPECT_EQ(screen.substr(screen.size() - 4), kColourReset) << c.name << ": " << screen;
  }
}

}  // namespace
}  // namespace e2e
