// God's judgement at login, the win, and the game once it has been won.

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// Everything God asks for.
common::player worthy() {
  // Each field set here is one that God checks. The shortfall cases below each spoil some of them,
  // and the win test compares the stored player with a fresh copy, so winning must leave the
  // player's record unchanged.
  common::player p = evangelist("Saint Sam");
  p.church = 99;
  p.choir = 99;
  p.wardrobe = 10;
  p.drunk = 0;
  p.money = 5000000.0f;
  return p;
}

// Each test gets a fresh game directory whose DOOR32.SYS names the caller Sam, so the player added
// under the key "Sam" is the one who logs in.
struct Heaven {
  GameDir dir;
  Heaven() { dir.write_door32("Sam"); }
};

TEST(God, WinsWithEverythingAndExactlyFiveMillion) {
  Heaven h;
  h.dir.add_player(4, "Sam", worthy());
  Door door(h.dir, {"/D."});
  door.type("xx");
  ASSERT_TRUE(door.wait_for(" HELLO, Saint Sam, THIS IS GOD!\n\r\n\r"
                            " I AM IMPRESSED WITH THE WORK YOU HAVE DONE ON THIS EARTH,\n\r"
                            " AND I WANT YOU TO BE THE NEW OWNER OF THE HERESY HOUSE TEMPLE\n\r"
                            " OF WORSHIP! CONGRATULATIONS! YOU HAVE WON THE GAME!\n\r"
                            "\n\r\n\rPress any key..."));
  // Slot 4's divine record already reads won while the door still waits at the prompt, so the win
  // is stored before the caller presses a key.
  EXPECT_EQ(h.dir.god(4).won, common::kWon);
  door.type("xx");
  ASSERT_TRUE(door.wait_for("We have a winner!\n\r\n\r"
                            "God blessed Saint Sam with the Dudive Zerur Avovurav!\n\r\n\r"));
  door.type("x");
  const Result r = door.finish();
  EXPECT_EQ(r.status, 0);
  // After the win, the login news that begins "Since you were on last" is never shown.
  EXPECT_EQ(r.screen.find("Since you were on last"), std::string::npos);
  EXPECT_EQ(h.dir.player(4), worthy());
}

TEST(God, NamesOnlyTheFirstThingThatDispleasesHim) {
  struct shortfall {
    void (*change)(common::player&);
    const char* complaint;
  };
  const shortfall cases[] = {
      {[](common::player& p) { p.choir = 98; p.wardrobe = 0; p.drunk = 3; },
       " BUT YOUR PUNY LITTLE CHOIR DISPLEASES ME!\n\r"},
      {[](common::player& p) { p.wardrobe = 8; }, " BUT YOUR WARDROBE DISPLEASES ME! GO BUY SOME CLOTHES!\n\r"},
      {[](common::player& p) { p.wardrobe = 9; }, " BUT THAT CAR YOU'RE DRIVING IS A PIECE OF CRAP!\n\r"},
      {[](common::player& p) { p.drunk = 1; }, " HEY! YOU'VE BEEN DRINKING, HAVEN'T YOU?\n\r"},
      {[](common::player& p) { p.money = 4999999.0f; },
       " BUT YOU CAN'T AFFORD TO BUY THE CHURCH I WANT YOU IN!\n\r"},
  };
  for (const auto& c : cases) {
    Heaven h;
    common::player p = worthy();
    c.change(p);
    h.dir.add_player(4, "Sam", p);
    const Result r = play(h.dir, "xxxxQyx");
    EXPECT_NE(r.screen.find(std::string("ON THIS EARTH,\n\r") + c.complaint + "\n\r\n\rPress any key.."),
              std::string::npos)
        << c.complaint;
    // The complaints that start with " BUT " must appear exactly once. The drinking complaint has
    // none, so no " BUT " may appear at all.
    EXPECT_EQ(count(r.screen, " BUT "), std::string(c.complaint).find(" BUT ") == 0 ? 1 : 0);
    EXPECT_EQ(h.dir.god(4).won, 0);
    // Failing God's judgement does not stop the session: the caller plays on until quitting.
    EXPECT_NE(r.screen.find("Drive carefully"), std::string::npos);
  }
}

TEST(God, DispleasureIsToldToEveryoneWithAChurchAboveTheFifthStreet) {
  Heaven h;
  common::player sam = worthy();
  sam.choir = 10;
  h.dir.add_player(3, "Sam", sam);
  // Only churches above 5 qualify. Slots 1 (church 6) and 9 (church 40) do, while slots 2 (church
  // 5) and 7 (church 0) do not. So the table reads 1, 9, then 0.
  const std::pair<int, int> others[] = {{1, 6}, {2, 5}, {7, 0}, {9, 40}};
  for (auto [slot, church] : others) {
    common::player p = evangelist(numbered("P", slot));
    p.church = static_cast<int16_t>(church);
    h.dir.add_player(slot, numbered("U", slot), p);
  }
  play(h.dir, "xxxxQyx");
  const auto table = h.dir.recipients();
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[1], 9);
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(h.dir.message_text(0), "Saint Sam talked to God.");
  EXPECT_EQ(h.dir.message_text(1), "Saint Sam talked to God.");
}

TEST(God, SilentBelowTheLastStreet) {
  Heaven h;
  common::player p = worthy();
  // Church 98 is one street short of the 99 God requires, so God never appears and nobody is told.
  p.church = 98;
  h.dir.add_player(4, "Sam", p);
  const Result r = play(h.dir, "xxxQyx");
  EXPECT_EQ(r.screen.find("THIS IS GOD"), std::string::npos);
  EXPECT_EQ(h.dir.recipients()[0], 0);
}

TEST(God, AWonGameShowsTheLowestWinnerToEveryCaller) {
  Heaven h;
  const common::player a = evangelist("First Winner");
  const common::player b = evangelist("Second Winner");
  h.dir.add_player(6, "A", a);
  h.dir.add_player(2, "B", b);
  // Two slots have won. Slot 2, the lower one, must be named even though slot 6 is set first. Slot
  // 1's record holds a value that is not a win.
  h.dir.set_god(6, {common::kWon, 0});
  h.dir.set_god(2, {common::kWon, 5});
  h.dir.set_god(1, {68, 0});
  // A new caller, and a caller who finds the game full, both see it.
  Result r = play(h.dir, "xxNewbie\rxx");
  EXPECT_NE(r.screen.find("God blessed Second Winner with the Dudive Zerur Avovurav!\n\r\n\r"
                          "If you feel that God is still calling you to preach; if He is\n\r"),
            std::string::npos);
  EXPECT_EQ(r.status, 0);
  // Filling every empty slot from 1 to 24 makes the next caller, Late, find the game full.
  for (int slot = 1; slot <= 24; ++slot)
    if (h.dir.names()[slot].empty()) h.dir.add_player(slot, numbered("F", slot), a);
  h.dir.write_door32("Late");
  r = play(h.dir, "xxxx");
  EXPECT_NE(r.screen.find("Sorry, this game is full!\n\r"), std::string::npos);
  EXPECT_NE(r.screen.find("We have a winner!"), std::string::npos);
  // Only the wording that ends with "!" may appear for a full game.
  EXPECT_EQ(r.screen.find("Sorry, this game is full."), std::string::npos);
}

TEST(God, MissingDivineRecordsEndTheDoorWithTheDataFileMessage) {
  Heaven h;
  Door door(h.dir, {"/D."});
  door.type("xx");
  ASSERT_TRUE(door.wait_for("Please choose a handle"));
  // Gone after the start-up check: the door waits a little, then gives up.
  std::remove(h.dir.file("pewbr.dpi").c_str());
  door.type("Sam\rx");
  // After the handle is entered, the missing file ends the door with exit status 1. The cause goes
  // to standard error for the sysop, and no login news is shown.
  ASSERT_TRUE(door.wait_for("This door is not set up correctly. Please tell the sysop.\r\n"));
  const Result r = door.finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("data file pewbr.dpi is missing"), std::string::npos) << r.errors;
  EXPECT_EQ(r.screen.find("Since you were on last"), std::string::npos);
}

}  // namespace
}  // namespace e2e
