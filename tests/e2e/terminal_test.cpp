// The door under a pseudo-terminal, as BBS hosts run it: hang-ups during a
// pause, and the terminal left as it was found.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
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
// The door takes its terminal raw before it does anything else, so a key
// typed while it starts is never echoed by the terminal. Seen from outside:
// even the command-line error, written before anything else happens, goes
// out with no CR added by the terminal's output processing.
TEST(Terminal, RawBeforeAnythingElse) {
  GameDir dir;
  PtyDoor door(dir, {"/Q"}, {});
  EXPECT_EQ(door.finish(), 0);
  // A bare LF reached the terminal as it was sent; standard error, on the
  // same terminal, names the argument after it.
  EXPECT_EQ(door.screen().rfind("Invalid command line parameter.\n", 0), 0u) << door.screen();
  EXPECT_NE(door.screen().find("pewbr: invalid argument '/Q'"), std::string::npos) << door.screen();
}

TEST(Terminal, ColoursAreResetAtEveryExit) {
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string keys;  // to where the door is ended
    int signal;        // sent at the menu, 0 for none
  } rows[] = {
      {"the caller quits", {"/D."}, kToMenu + "Qyx", 0},
      {"the sysop stops the door", {"/D."}, kToMenu, SIGTERM},
      {"the host interrupts the door", {"/D."}, kToMenu, SIGINT},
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

// The sysop plays at his own console: its locale decides whether the intro's
// CP437 boxes reach it as UTF-8; PEWBR_CHARSET overrides the locale, and a
// console without any locale gets bytes.
TEST(Terminal, LocalConsoleGetsArtInItsCharacterSet) {
  const std::string cp437_box = "\xc9\xcd\xbb\r\n\xc8\xcd\xbc";
  const std::string utf8_box = "\u2554\u2550\u2557\r\n\u255a\u2550\u255d";
  const std::vector<std::string> no_locale = {"LC_ALL=", "LC_CTYPE=", "LANG="};
  struct row {
    const char* name;
    std::vector<std::string> env;
    bool utf8;
  } rows[] = {
      {"UTF-8 locale", {"LANG=C.UTF-8"}, true},
      {"UTF-8 in LC_CTYPE", {"LC_CTYPE=en_US.utf8", "LANG=C"}, true},
      {"C locale", {"LANG=C"}, false},
      {"no locale at all", {}, false},
      {"forced CP437", {"PEWBR_CHARSET=cp437", "LANG=C.UTF-8"}, false},
      {"forced UTF-8", {"PEWBR_CHARSET=utf8"}, true},
  };
  for (const row& c : rows) {
    GameDir dir;
    dir.add_player(1, "Sysop Sam", evangelist("Bob"));
    std::ofstream(dir.file("pbintro.ans"), std::ios::binary) << "\x1b[1;37m" << cp437_box << "\r\n";
    std::vector<std::string> env = c.env;
    env.insert(env.end(), no_locale.begin(), no_locale.end());
    env.push_back("PEWBR_FAST=1");
    PtyDoor door(dir, {}, env);
    door.type("Sysop Sam\r");
    ASSERT_TRUE(door.wait_for("Press any key...")) << c.name;
    door.type(kToMenu + "Qyx");
    EXPECT_EQ(door.finish(), 0) << c.name;
    EXPECT_EQ(door.screen().find(c.utf8 ? utf8_box : cp437_box) != std::string::npos, true) << c.name;
    EXPECT_EQ(door.screen().find(c.utf8 ? cp437_box : utf8_box), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace e2e
