// Login: returning callers, new players and their handles, a full game, and
// two first visits at once.

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

TEST(Login, NewPlayerChoosesAHandleAndReadsTheWordToTheWise) {
  GameDir dir;
  dir.write_door32("Ann Able");
  common::player found = common::blank_player();
  found.money = 12.5f;  // a new player takes over what his slot holds
  dir.set_player(1, found);
  const Result r = play(dir, "xxBrother Bob\rxxQy");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("Please choose a handle (2-35 chars) >Brother Bob"), std::string::npos);
  EXPECT_NE(r.screen.find("A word to the wise...\n\r\n\rIn this game, you get ahead"),
            std::string::npos);
  EXPECT_NE(r.screen.find("Press any key to do the Lord's work..."), std::string::npos);
  EXPECT_EQ(dir.names()[1].str(), "Ann Able");
  common::player want = found;
  want.handle.set("Brother Bob");
  EXPECT_EQ(dir.player(1), want);
}

TEST(Login, TooShortHandleEndsTheDoorAndLeavesTheSlotFree) {
  for (const std::string& handle : {std::string(""), std::string("B")}) {
    GameDir dir;
    dir.write_door32("Ann Able");
    const auto before = dir.snapshot();
    const Result r = play(dir, "xx" + handle + "\rxxxx");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.find("A word to the wise"), std::string::npos);
    EXPECT_EQ(dir.snapshot(), before);
  }
}

TEST(Login, HandleInputIsLimitedTo35CharactersFromBlankToZ) {
  GameDir dir;
  dir.write_door32("Ann Able");
  const std::string long_handle(40, 'h');
  play(dir, "xx{|}~" + long_handle + "\rx");
  EXPECT_EQ(dir.player(1).handle.str(), std::string(35, 'h'));
}

TEST(Login, ReturningCallerIsFoundByExactNameAndTheHighestSlotWins) {
  GameDir dir;
  dir.write_door32("Ann Able");
  dir.add_player(0, "Ann Able", evangelist("Slot Zero"));
  dir.add_player(4, "Ann Able", evangelist("Four"));
  dir.add_player(9, "Ann Able", evangelist("Nine"));
  dir.add_player(12, "ann able", evangelist("Lower Case"));
  common::lastonxxx days = dir.days();
  for (int slot : {0, 4, 9, 12}) days.days_since[slot] = 5;
  dir.set_days(days);
  const Result r = play(dir, kToMenu + "Qy");
  EXPECT_NE(r.screen.find("0 Opening data files\n\r"), std::string::npos);
  EXPECT_EQ(r.screen.find("1 Opening data files"), std::string::npos);
  EXPECT_EQ(r.screen.find("Please choose a handle"), std::string::npos);
  // The visit was slot 9's: only his counter went back to 0.
  days = dir.days();
  EXPECT_EQ(days.days_since[9], 0);
  EXPECT_EQ(days.days_since[0], 5);
  EXPECT_EQ(days.days_since[4], 5);
  EXPECT_EQ(days.days_since[12], 5);
}

TEST(Login, NameDifferingOnlyInCaseIsANewPlayerInTheFirstFreeSlot) {
  GameDir dir;
  dir.write_door32("ANN ABLE");
  for (int slot = 1; slot <= 23; ++slot)
    dir.add_player(slot, slot == 5 ? "Ann Able" : numbered("P", slot), evangelist("x"));
  play(dir, "xxCapital\rx");
  EXPECT_EQ(dir.names()[24].str(), "ANN ABLE");
  EXPECT_EQ(dir.player(24).handle.str(), "Capital");
}

TEST(Login, FullGameTurnsTheCallerAway) {
  GameDir dir;
  dir.write_door32("Late Comer");
  for (int slot = 1; slot <= 24; ++slot) dir.add_player(slot, numbered("P", slot), evangelist("x"));
  const auto before = dir.snapshot();
  const Result r = play(dir, "xx");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("Sorry, this game is full!\n\r"), std::string::npos);
  EXPECT_NE(r.screen.find("Sorry, this game is full."), std::string::npos);
  EXPECT_EQ(r.screen.find("Drive carefully"), std::string::npos);
  EXPECT_EQ(dir.snapshot(), before);
}

TEST(Login, PlayerFileHeldByAnotherNodeGivesUpAfterTwentyTries) {
  GameDir dir;
  dir.write_door32("Ann Able");
  platform::SharedFile held;
  ASSERT_EQ(held.open(dir.file("pewbr.dat"), platform::Access::read,
                      platform::Sharing::deny_read_write),
            platform::OpenResult::ok);
  const Result r = play(dir, "xxx");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("19 Opening data files\n\r"), std::string::npos);
  EXPECT_EQ(r.screen.find("20 Opening data files"), std::string::npos);
  EXPECT_NE(r.screen.find("Could not open data files. Has reset.exe been run?\n\nPress any key..."),
            std::string::npos);
}

// Real waits: each waiting line reaches the caller before the door waits
// again, so his screen shows the door trying while another node holds the
// file, and the door goes on as soon as the file is free.
TEST(Login, WaitingLinesArriveWhileTheFileIsHeld) {
  GameDir dir;
  dir.write_door32("Ann Able");
  platform::SharedFile held;
  ASSERT_EQ(held.open(dir.file("pewbr.dat"), platform::Access::read,
                      platform::Sharing::deny_read_write),
            platform::OpenResult::ok);
  Door door(dir, {"/D."}, 1, {"PEWBR_FAST=0"});
  door.type("xx");  // the intro, then its 5-second pause, then the notices
  ASSERT_TRUE(door.wait_for("0 Opening data files\n\r1 Opening data files\n\r",
                            std::chrono::seconds(8)));
  held.close();
  EXPECT_TRUE(door.wait_for("Please choose a handle", std::chrono::seconds(3)));
  const Result r = door.finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen.find("Could not open data files"), std::string::npos);
}

// A node holds the player file from the handle prompt on: the door gives
// up, and the caller is no player at all rather than one without a handle.
// His next visit registers him whole.
TEST(Login, RegistrationGivenUpLeavesTheSlotFree) {
  GameDir dir;
  dir.write_door32("Ann Able");
  const auto before = dir.snapshot();
  {
    Door ann(dir, {"/D."});
    ann.type("xx");
    ASSERT_TRUE(ann.wait_for("Please choose a handle"));
    platform::SharedFile held;
    ASSERT_EQ(held.open(dir.file("pewbr.dat"), platform::Access::read,
                        platform::Sharing::deny_read_write),
              platform::OpenResult::ok);
    ann.type("Ann\r");
    ASSERT_TRUE(ann.wait_for("Error opening data files! Please inform your sysop."));
    ann.type("x");
    const Result r = ann.finish();
    EXPECT_EQ(r.screen.find("A word to the wise"), std::string::npos);
  }
  EXPECT_EQ(dir.snapshot(), before);

  const Result r = play(dir, "xxAnn\rxxQy");
  EXPECT_NE(r.screen.find("Please choose a handle"), std::string::npos);
  EXPECT_EQ(dir.names()[1].str(), "Ann Able");
  EXPECT_EQ(dir.player(1).handle.str(), "Ann");
}

TEST(Login, TwoFirstVisitsAtOnceTakeTwoSlots) {
  GameDir dir;
  dir.write_door32("Ann Able");
  GameDir other_drop;  // a second drop file for the second caller
  other_drop.write_door32("Bea Bold");
  Door ann(dir, {"/D."});
  Door bea(dir, {"/D" + other_drop.file("DOOR32.SYS")});
  ann.type("xx");
  bea.type("xx");
  ASSERT_TRUE(ann.wait_for("Please choose a handle"));
  ASSERT_TRUE(bea.wait_for("Please choose a handle"));
  // Both were offered slot 1 while they typed.
  ann.type("Ann\r");
  ASSERT_TRUE(ann.wait_for("A word to the wise"));
  bea.type("Bea\r");
  ASSERT_TRUE(bea.wait_for("A word to the wise"));
  ann.finish();
  bea.finish();
  EXPECT_EQ(dir.names()[1].str(), "Ann Able");
  EXPECT_EQ(dir.player(1).handle.str(), "Ann");
  EXPECT_EQ(dir.names()[2].str(), "Bea Bold");
  EXPECT_EQ(dir.player(2).handle.str(), "Bea");
}

TEST(Login, MoneySentWhileTheHandleIsTypedIsKept) {
  GameDir dir;
  dir.write_door32("Ann Able");
  Door ann(dir, {"/D."});
  ann.type("xx");
  ASSERT_TRUE(ann.wait_for("Please choose a handle"));
  common::player p = dir.player(1);
  p.money += 500.0f;  // another node changes the slot meanwhile
  dir.set_player(1, p);
  ann.type("Ann\r");
  ASSERT_TRUE(ann.wait_for("A word to the wise"));
  ann.finish();
  EXPECT_EQ(dir.player(1).money, 35500.0f);
  EXPECT_EQ(dir.player(1).handle.str(), "Ann");
}

}  // namespace
}  // namespace e2e
