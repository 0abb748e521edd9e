// Start-up: command line, drop files, local mode, the intro, missing data
// files and hang-ups.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

TEST(Start, InvalidCommandLineEndsAtOnceWithoutTouchingTheGame) {
  GameDir dir;
  const auto before = dir.snapshot();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"x"}, {"/N0"}, {"/Dx", "/Q"}}) {
    Door door(dir, args);
    const Result r = door.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, "Invalid command line parameter.\n") << args[0];
  }
  EXPECT_EQ(dir.snapshot(), before);
}

TEST(Start, IntroCreditsAndNoticesComeBeforeTheLogin) {
  GameDir dir;
  dir.write_door32("Ann Able", 1);
  const Result r = play(dir, "xx", 1, {"-D" + dir.file("DOOR32.SYS")});
  EXPECT_EQ(r.status, 0);
  // Our intro art, then the credits at their places, then the notices.
  const auto intro = r.screen.find("   \x1b[1;35m\xdb\xdb\xdb\xdb");
  const auto credit1 = r.screen.find("\x1b[19;27H");
  const auto credit3 = r.screen.find("\x1b[21;25H");
  const auto press = r.screen.find("\n\r\n\r       Press any key...");
  const auto notices = r.screen.find("\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r", press);
  const auto again = r.screen.find("\n\r\n\r\n\r\n\rPress any key...");
  const auto login = r.screen.find("0 Opening data files\n\r");
  ASSERT_NE(intro, std::string::npos);
  EXPECT_LT(intro, credit1);
  EXPECT_LT(credit1, credit3);
  EXPECT_LT(credit3, press);
  EXPECT_LT(press, notices);
  EXPECT_LT(notices, again);
  EXPECT_LT(again, login);
}

TEST(Start, AsciiCallersGetThePlainIntroAndNoColour) {
  GameDir dir;
  dir.write_door32("Ann Able", 0);
  const Result r = play(dir, "xx");
  EXPECT_NE(r.screen.find("P E W B R A W L"), std::string::npos);
  EXPECT_EQ(r.screen.find('\x1b'), std::string::npos);
}

TEST(Start, DropFileFoundByDirectoryOrFileInAnyCase) {
  GameDir dir;
  dir.write_door32("Ann Able");
  std::rename(dir.file("DOOR32.SYS").c_str(), dir.file("door32.sys").c_str());
  for (const std::string& arg : {std::string("/D") + dir.path(), "/D" + dir.file("door32.sys")}) {
    const Result r = play(dir, "xx\r", 1, {arg});
    EXPECT_NE(r.screen.find("Please choose a handle"), std::string::npos) << arg;
  }
}

// What the caller sees of any set-up error: one plain line, nothing else.
const std::string kNotSetUp = "This door is not set up correctly. Please tell the sysop.\r\n";

// A drop file that a switch names must be there and readable: otherwise a
// caller could pick whose account he plays at the local login.
TEST(Start, MissingOrBrokenDropFileIsASetUpError) {
  struct row {
    const char* name;
    const char* drop_file;  // written in the game directory, "" for none
    std::vector<std::string> args;
    const char* detail;     // what standard error names
  } rows[] = {
      {"named file missing", "", {"/Dnowhere.sys"}, "nowhere.sys"},
      {"bare /D, none in the working directory", "", {"/D"}, "working directory"},
      {"/N without its DORINFOn.DEF", "", {"/N7"}, "DORINFO7.DEF"},
      {"another node's DORINFO only", "DORINFO1.DEF", {"-N7"}, "DORINFO7.DEF"},
      {"too short", "DOOR32.SYS", {"/D."}, "DOOR32.SYS: line 6 (caller's name) is missing"},
  };
  for (const row& c : rows) {
    GameDir dir;
    if (*c.drop_file != '\0') std::ofstream(dir.file(c.drop_file)) << "0\r\n0\r\n38400\r\n";
    const auto before = dir.snapshot();
    const Result r = play(dir, "Ann Able\rxx", 1, c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.screen, kNotSetUp) << c.name;
    EXPECT_NE(r.errors.find(c.detail), std::string::npos) << c.name << ": " << r.errors;
    EXPECT_EQ(dir.snapshot(), before) << c.name;
  }
}

TEST(Start, Door32AliasStandsInForAnEmptyRealName) {
  GameDir dir;
  std::ofstream(dir.file("door32.sys"))
      << "2\r\n-1\r\n38400\r\nTest BBS\r\n7\r\n\r\nShadow\r\n20\r\n60\r\n1\r\n1\r\n";
  const Result r = play(dir, "xxSam\r", 1, {"/D."});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.names()[1].str(), "Shadow");
}

TEST(Start, WithoutDropFileTheLocalSysopIsAskedForHisName) {
  GameDir dir;
  const Result r = play(dir, "Sysop Sam\rxx" "Sammy\r", 1, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("Please choose a handle"), std::string::npos);
  EXPECT_EQ(dir.names()[1].str(), "Sysop Sam");
  EXPECT_EQ(dir.player(1).handle.str(), "Sammy");
}

// Checked before the intro: the caller sees nothing but the one line. The
// sysop reads where the door looked and a remedy that is safe when the BBS
// started it in the wrong directory.
TEST(Start, MissingOrWrongSizedDataFileIsASetUpError) {
  for (const auto& file : common::kDataFiles) {
    for (const bool remove : {true, false}) {
      GameDir dir;
      dir.write_door32("Ann Able");
      if (remove) {
        std::remove(dir.file(file.name).c_str());
      } else {
        auto bytes = dir.read_bytes(file.name);
        bytes.pop_back();
        dir.write_bytes(file.name, bytes);
      }
      const auto before = dir.snapshot();
      const Result r = play(dir, "xxxxxxx");
      EXPECT_EQ(r.status, 1) << file.name;
      EXPECT_EQ(r.screen, kNotSetUp) << file.name;
      const std::string where =
          " in the working directory (" + std::filesystem::canonical(dir.path()).string() + ")";
      const std::string want =
          remove ? std::string("Pewbrawl v2.0: data file ") + file.name + " is missing" + where +
                       "; if this is the game directory, run pbreset there; otherwise start the door "
                       "in the game directory\n"
                 : std::string("Pewbrawl v2.0: data file ") + file.name + where +
                       " has the wrong size; if this is the game directory, restore the game from a "
                       "backup or start a new one there with pbreset --force; otherwise start the "
                       "door in the game directory\n";
      EXPECT_EQ(r.errors, want) << file.name;
      EXPECT_EQ(dir.snapshot(), before) << file.name;
    }
  }
}

// The lock check at start-up works on the data files themselves: a game
// directory the door may not write does not stop it, and a visit creates
// nothing there.
TEST(Start, AVisitCreatesNothingInTheGameDirectory) {
  GameDir dir;
  dir.write_door32("Ann Able");
  dir.add_player(1, "Ann Able", evangelist("Ann"));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  const Result r = play(dir, kToMenu + "Qyx");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("Enter thy command >"), std::string::npos);
  EXPECT_EQ(r.screen.find("Share must be loaded"), std::string::npos);
  char events[4096];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the door created a file";
  close(watch);
}

TEST(Start, HangingUpAnywhereEndsTheDoorQuietly) {
  GameDir dir;
  dir.write_door32("Ann Able");
  // After the intro, in the middle of the handle, at the menu.
  for (const std::string& keys : {std::string("x"), std::string("xxBro"),
                                  std::string("xxBob\rxx")}) {
    const Result r = play(dir, keys);
    EXPECT_EQ(r.status, 0) << keys;
    EXPECT_EQ(r.screen.find("Drive carefully"), std::string::npos) << keys;
  }
}

TEST(Start, HangUpSignalEndsTheDoorWithoutAnotherWord) {
  GameDir dir;
  dir.write_door32("Ann Able");
  dir.add_player(1, "Ann Able", evangelist("Ann"));
  Door door(dir, {"/D."});
  door.type(kToMenu);
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  const auto before = dir.snapshot();
  kill(door.pid(), SIGHUP);
  const Result r = door.finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen.substr(r.screen.size() - 19), "Enter thy command >");
  EXPECT_EQ(dir.snapshot(), before);
}

TEST(Start, InactivityWarnsThenEnds) {
  GameDir dir;
  dir.write_door32("Ann Able");
  Door door(dir, {"/D."}, 1, {"PEWBR_INACTIVITY=2"});
  ASSERT_TRUE(door.wait_for("Press any key"));
  EXPECT_TRUE(door.wait_for("Are you still there?", std::chrono::seconds(5)));
  EXPECT_TRUE(door.wait_for("Inactivity timeout. Returning you to the BBS.", std::chrono::seconds(5)));
  const Result r = door.finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen.find("Opening data files"), std::string::npos);
}

// A BBS redraws its screen the moment the door ends: after a set-up error the
// caller's line is held until he presses a key (or a few seconds pass), and
// the sysop's line says what to do.
TEST(Start, SetUpErrorHoldsTheLineUntilAKey) {
  GameDir dir;
  Door door(dir, {"/D" + dir.file("node7")});
  ASSERT_TRUE(door.wait_for(kNotSetUp));
  EXPECT_TRUE(door.settle(std::chrono::milliseconds(1000), std::chrono::milliseconds(1500)))
      << "the door ended without holding the line";
  door.type("x");
  const Result r = door.finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find(dir.file("node7") + ": drop file not found: No such file or directory; give the door /D "
                                               "with the full path of the drop file"),
            std::string::npos)
      << r.errors;
}

// With the caller's pseudo-terminal as standard error (some BBSes do that),
// the sysop's line reaches him too: in raw mode it must end in CR LF.
TEST(Start, SetUpErrorLinesEndInCrLfOnARawTerminal) {
  GameDir dir;
  dir.write_door32("Ann Able");
  std::remove(dir.file(common::kPlayerFile.name).c_str());
  PtyDoor door(dir, {"/D."}, {});
  ASSERT_TRUE(door.wait_for(kNotSetUp));
  door.type("x");
  EXPECT_EQ(door.finish(), 1);
  const std::string& seen = door.screen();
  ASSERT_NE(seen.find("pewbr.dat"), std::string::npos) << seen;
  for (size_t at = seen.find('\n'); at != std::string::npos; at = seen.find('\n', at + 1))
    EXPECT_TRUE(at > 0 && seen[at - 1] == '\r') << "a bare LF at " << at << " in " << seen;
}

}  // namespace
}  // namespace e2e
