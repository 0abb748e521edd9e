// pbscore: the scoreboard bulletin in each of its forms, read from a game
// that doors and the maintenance run are using.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/shared_file.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using platform::Access;
using platform::OpenResult;
using platform::SharedFile;
using platform::Sharing;

common::player pastor(const std::string& handle, int rightlvl, int congsize) {
  common::player p = evangelist(handle);
  p.rightlvl = static_cast<int16_t>(rightlvl);
  p.congsize = static_cast<int16_t>(congsize);
  return p;
}

// Three players out of slot order by size; Sue and Ned tie on members. Slot
// 5 is free but still holds a big record, which no board may show.
struct Fixture {
  GameDir dir;
  Fixture() {
    dir.add_caller(3, "Sue", pastor("Sister Sue", 500, 40));
    dir.add_player(9, "Bob", pastor("<b>Bob & Co</b>", -300, 120));
    dir.add_player(20, "Ned", pastor("Neutral Ned", 100, 40));
    dir.set_player(5, pastor("Gone Gus", 0, 999));
  }
  Result score(const std::vector<std::string>& args) const {
    return run_program(dir, PBSCORE_BIN, args);
  }
};

std::string padded(const std::string& handle) { return handle + std::string(36 - handle.size(), ' '); }

TEST(Score, PlainTextIsRankedByMembersWithTiesInSlotOrder) {
  Fixture f;
  const Result r = f.score({});
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::string rule(63, '*');
  EXPECT_EQ(r.screen,
            "The Scoreboard:\r\n\r\n"
            "     Pastor                              G/N/E     Church Membership\r\n"
            "     " + rule + "\r\n"
            "  1. " + padded("<b>Bob & Co</b>") + "EVIL             120\r\n"
            "  2. " + padded("Sister Sue") + "GOOD              40\r\n"
            "  3. " + padded("Neutral Ned") + "NEUTRAL           40\r\n"
            "\r\nRanked by church membership.\r\n");
}

// In slot order the rows are the door's own scoreboard rows.
TEST(Score, SlotOrderShowsTheRowsTheDoorShows) {
  Fixture f;
  const Result door = play(f.dir, kToMenu + "LxQy");
  const std::string rule = std::string(63, '*') + "\n\r";
  const auto from = door.screen.find(rule);
  const auto to = door.screen.find("\n\r\n\r\n\rPress any key...", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string door_rows = door.screen.substr(from + rule.size(), to - from - rule.size());
  for (std::size_t at = 0; (at = door_rows.find("\n\r", at)) != std::string::npos; at += 2)
    door_rows.replace(at, 2, "\r\n");

  const Result r = f.score({"--slots"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.screen.find("\r\n" + std::string(63, '*') + "\r\n" + door_rows + "\r\nIn slot order.\r\n"),
            std::string::npos)
      << r.screen << "\n---\n" << door_rows;
  EXPECT_LT(r.screen.find("Sister Sue"), r.screen.find("<b>Bob & Co</b>"));
  EXPECT_LT(r.screen.find("<b>Bob & Co</b>"), r.screen.find("Neutral Ned"));
}

TEST(Score, AnsiBulletinIsInColourWithACp437Rule) {
  Fixture f;
  const Result r = f.score({"--ansi"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.screen.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u);
  EXPECT_NE(r.screen.find("\x1b[0;1;34;40m     " + std::string(63, '\xcd') + "\r\n"), std::string::npos);
  // Each row in its standing's colour: bright red EVIL, bright green GOOD, grey NEUTRAL.
  EXPECT_NE(r.screen.find("  1. \x1b[0;1;31;40m<b>Bob & Co</b>"), std::string::npos);
  EXPECT_NE(r.screen.find("  2. \x1b[0;1;32;40mSister Sue"), std::string::npos);
  EXPECT_NE(r.screen.find("  3. \x1b[0;37;40mNeutral Ned"), std::string::npos);
  EXPECT_EQ(r.screen.substr(r.screen.size() - 4), "\x1b[0m");
  EXPECT_EQ(r.screen.find("Gone Gus"), std::string::npos);
}

TEST(Score, HtmlPageIsSelfContainedAndEscapesHandles) {
  Fixture f;
  const Result r = f.score({"--html"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.screen.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(r.screen.find("<td>&lt;b&gt;Bob &amp; Co&lt;/b&gt;</td><td>EVIL</td><td class=\"num\">120</td>"),
            std::string::npos)
      << r.screen;
  EXPECT_EQ(r.screen.find("<b>Bob"), std::string::npos);
  EXPECT_EQ(r.screen.find("& Co"), std::string::npos);
  for (const char* outside : {"src=", "href=", "http", "@import"})
    EXPECT_EQ(r.screen.find(outside), std::string::npos) << outside;
  EXPECT_LT(r.screen.find("Bob &amp;"), r.screen.find("Sister Sue"));
  EXPECT_EQ(r.screen.substr(r.screen.size() - 8), "</html>\n");
}

// A damaged handle cannot put control sequences into a bulletin.
TEST(Score, ControlBytesInAHandleAreShownAsQuestionMarks) {
  GameDir dir;
  dir.add_player(1, "Eve", pastor("Eve\x1b[2JX", 0, 1));
  for (const std::string fmt : {"", "--ansi", "--html"}) {
    const Result r = run_program(dir, PBSCORE_BIN, fmt.empty() ? std::vector<std::string>{} : std::vector{fmt});
    EXPECT_NE(r.screen.find("Eve?[2JX"), std::string::npos) << fmt;
    EXPECT_EQ(r.screen.find("Eve\x1b"), std::string::npos) << fmt;
  }
}

TEST(Score, EmptyGameSaysSo) {
  GameDir dir;
  const Result r = run_program(dir, PBSCORE_BIN, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("No evangelist has taken up the cloth yet.\r\n"), std::string::npos);
}

// It opens nothing for writing and takes no lock: a maintenance run holding
// record and table locks on shared opens does not stop it, and it changes
// no byte.
TEST(Score, ReadsBesideHeldLocksAndWritesNothing) {
  Fixture f;
  SharedFile players;
  SharedFile names;
  ASSERT_EQ(players.open(f.dir.file("pewbr.dat"), Access::read_write, Sharing::deny_none), OpenResult::ok);
  ASSERT_EQ(names.open(f.dir.file("pbusr.dat"), Access::read_write, Sharing::deny_none), OpenResult::ok);
  ASSERT_TRUE(players.lock(0, common::kPlayerFile.size));
  ASSERT_TRUE(names.lock(0, common::kNameFile.size));
  const auto before = f.dir.snapshot();
  for (const std::string fmt : {"--slots", "--ansi", "--html"}) {
    const Result r = f.score({fmt});
    EXPECT_EQ(r.status, 0) << fmt << r.errors;
    EXPECT_NE(r.screen.find("Sister Sue"), std::string::npos) << fmt;
  }
  EXPECT_EQ(f.dir.snapshot(), before);
  // The holder's locks and claims are untouched.
  SharedFile other;
  ASSERT_EQ(other.open(f.dir.file("pewbr.dat"), Access::read_write, Sharing::deny_none), OpenResult::ok);
  EXPECT_FALSE(other.lock(9 * common::kPlayerSize, common::kPlayerSize));
}

// A door holds the player file alone for one transfer at a time: pbscore
// waits for it. Held for good, the file is reported and nothing is printed.
TEST(Score, WaitsForADoorsTransferAndGivesUpOnAFileHeldForGood) {
  Fixture f;
  {
    SharedFile held;
    ASSERT_EQ(held.open(f.dir.file("pewbr.dat"), Access::read_write, Sharing::deny_read_write),
              OpenResult::ok);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      held.close();
    });
    const Result r = f.score({});
    release.join();
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.screen.find("Sister Sue"), std::string::npos);
  }
  SharedFile held;
  ASSERT_EQ(held.open(f.dir.file("pewbr.dat"), Access::read_write, Sharing::deny_read_write),
            OpenResult::ok);
  const Result r = f.score({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, "");
  EXPECT_EQ(r.errors, "pbscore: data file pewbr.dat in the working directory (" +
                          std::filesystem::canonical(f.dir.path()).string() +
                          ") stayed held by another program; try again later\n");
}

TEST(Score, SetUpErrorsAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    const char* damage;  // file removed ("-name") or cut short ("~name"), or ""
    int status;
    const char* error;
  };
  const Case cases[] = {
      {{}, "-pbusr.dat", 1, "pbscore: data file pbusr.dat is missing in the working directory ("},
      {{"--html"}, "~pewbr.dat", 1, "pbscore: data file pewbr.dat in the working directory ("},
      {{"--ansi", "--html"}, "", 2, "usage: pbscore [--slots | --league] [--ansi | --html]"},
      {{"--ansi", "--ansi"}, "", 2, "usage: pbscore"},
      {{"scores.html"}, "", 2, "usage: pbscore"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    const std::string damage = c.damage;
    if (!damage.empty() && damage[0] == '-') std::filesystem::remove(dir.file(damage.substr(1)));
    if (!damage.empty() && damage[0] == '~') std::filesystem::resize_file(dir.file(damage.substr(1)), 100);
    const Result r = run_program(dir, PBSCORE_BIN, c.args);
    EXPECT_EQ(r.status, c.status) << c.error;
    EXPECT_EQ(r.screen, "") << c.error;
    EXPECT_EQ(r.errors.rfind(c.error, 0), 0u) << r.errors;
  }
  GameDir dir;
  const Result help = run_program(dir, PBSCORE_BIN, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.screen.rfind("usage: pbscore", 0), 0u);
}

}  // namespace
}  // namespace e2e
