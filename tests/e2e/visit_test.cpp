// A whole visit: waiting messages, the menu and its time display, the quit
// question, the day's end with its radio and TV conversions, and the data
// file retries.

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

common::player player_with(int plytime) {
  common::player p = evangelist("Brother Bob");
  p.plytime = static_cast<int16_t>(plytime);
  return p;
}

TEST(Messages, ShownInSlotOrderAndFreedForTheCallerOnly) {
  GameDir dir;
  dir.add_caller(5, "Bob", player_with(1000));
  dir.add_player(6, "Carl", player_with(1000));
  const std::string longest(74, 'm');
  dir.post(9, 5, "third");
  dir.post(2, 5, "first");
  dir.post(4, 6, "for carl");
  dir.post(7, 5, longest);
  const Result r = play(dir, kToMenu + "Qy");
  EXPECT_NE(r.screen.find("Since you were on last, these things happened...\n\r\n\r"
                          "\n\rfirst\n\r" + longest + "\n\rthird"
                          "\n\r\n\rAll messages have been seen.\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(r.screen.find("for carl"), std::string::npos);
  const auto table = dir.recipients();
  for (int i : {2, 7, 9}) EXPECT_EQ(table[i], 0) << i;
  EXPECT_EQ(table[4], 6);
}

TEST(Messages, DaysAwayAreShownFromTwoDaysOn) {
  for (int away : {0, 1, 2, 3}) {
    GameDir dir({"--delete-days", "21"});
    dir.add_caller(3, "Bob", player_with(1000));
    auto days = dir.days();
    days.days_since[3] = static_cast<int16_t>(away);
    dir.set_days(days);
    const Result r = play(dir, kToMenu + "Qy");
    const std::string lines = "You have been gone for " + std::to_string(away) +
                              " days.\n\rInactive players will be deleted after 21 days.\n\r";
    EXPECT_EQ(r.screen.find(lines) != std::string::npos, away > 1) << away;
    EXPECT_EQ(dir.days().days_since[3], 0);
  }
}

TEST(Menu, TimeIsShownAsHoursAndMinutes) {
  const std::pair<int, const char*> cases[] = {
      {1000, "16:40 remaining...You are at 1st and Shaz Blvd. You can:\n\r\n\r"},
      {65, "1:05 remaining..."},
      {60, "1:00 remaining..."},
      {4, "0:04 remaining..."},
  };
  for (auto [plytime, line] : cases) {
    GameDir dir;
    dir.add_caller(1, "Bob", player_with(plytime));
    const Result r = play(dir, kToMenu + "Qy");
    EXPECT_NE(r.screen.find(line), std::string::npos) << plytime;
    EXPECT_NE(r.screen.find("[A]-Buy a church here\n\r[B]-View your statistics\n\r"),
              std::string::npos);
    EXPECT_NE(r.screen.find("[Q]-Quit Game\n\r\n\rEnter thy command >"), std::string::npos);
  }
}

TEST(Menu, QuitQuestionAndUnknownKeys) {
  GameDir dir;
  dir.add_caller(1, "Bob", player_with(1000));
  // Unknown keys redraw the menu; Q then anything but y returns to it.
  const Result r = play(dir, kToMenu + "MZ1QnqY");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count(r.screen, "Enter thy command >"), 5);
  EXPECT_EQ(count(r.screen, "to quit? (y/N) >"), 2);
  EXPECT_NE(r.screen.find("\n\r\n\rDrive carefully on your way back to reality."
                          "\n\r\n\rPress a key to return to the BBS..."),
            std::string::npos);
  EXPECT_EQ(r.screen.find("Your time is up for today."), std::string::npos);
}

TEST(Menu, ChurchKeyNeedsAChurchAndPeople) {
  GameDir dir;
  dir.write_door32("Bob");
  common::player p = player_with(1000);
  dir.add_player(1, "Bob", p);
  Result r = play(dir, kToMenu + "jxQy");
  EXPECT_NE(r.screen.find("You have no church to go to!\n\r\n\rPress any key..."),
            std::string::npos);
  p.church = 3;
  dir.set_player(1, p);
  r = play(dir, kToMenu + "jxQy");
  EXPECT_NE(r.screen.find("Get some people to join your church first!\n\r\n\rPress any key..."),
            std::string::npos);
}

TEST(DaysEnd, TimeRunOutConvertsRadioAndTv) {
  for (unsigned seed : {1u, 7u, 12345u}) {
    GameDir dir;
    dir.write_door32("Bob");
    common::player p = player_with(3);
    p.church = 10;
    p.choir = 5;
    p.congsize = 30;
    p.radtime = 20;
    p.tvtime = 3;
    dir.add_player(1, "Bob", p);
    const Result r = play(dir, "xxx" "x", seed);

    draws d{seed};
    const int gain = (d.random(10) + 1) * 20;
    int f = d.random(8);
    if (f == 0) f = 1;
    const common::player after = dir.player(1);
    EXPECT_EQ(after.congsize, std::min(30 + gain, 95)) << seed;
    EXPECT_EQ(after.radtime, 0);
    EXPECT_EQ(after.tvtime, 0);
    EXPECT_EQ(after.money, static_cast<float>(35000.0f + f * 3 * 5000.0)) << seed;
    EXPECT_EQ(r.screen.find("Enter thy command"), std::string::npos);
    EXPECT_NE(r.screen.find("Your time is up for today. As anxious as you are to do the\n\r"
                            "Lord's work, you will have to come back tomorrow."),
              std::string::npos);
    const auto table = dir.recipients();
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], 1);
    const std::string radio = 30 + gain > 95 ? "Your church was filled to capacity."
                                             : std::to_string(gain) +
                                                   " new members heard about your church on the radio.";
    const char* tv = f > 5 ? "Your TV show was a success!"
                     : f >= 3 ? "Your TV show wasn't too hot."
                              : "Your TV show bombed out.";
    EXPECT_EQ(dir.message_text(0), radio) << seed;
    EXPECT_EQ(dir.message_text(1), tv) << seed;
  }
}

TEST(DaysEnd, RadioFillsNoMoreThanTheSeatsTheChoirLeaves) {
  struct radio_case {
    int church, choir, congsize, radtime, after;
    const char* message;
  };
  const radio_case cases[] = {
      {2, 4, 13, 3, 16, "3 new members heard about your church on the radio."},
      {2, 4, 13, 4, 16, "Your church was filled to capacity."},
      {1, 12, 0, 1, 0, "Your church was filled to capacity."},
  };
  // Seed 1 draws random(10) = 0: one member an hour.
  draws d{1};
  ASSERT_EQ(d.random(10), 0);
  for (const auto& c : cases) {
    GameDir dir;
    common::player p = player_with(0);
    p.church = static_cast<int16_t>(c.church);
    p.choir = static_cast<int16_t>(c.choir);
    p.congsize = static_cast<int16_t>(c.congsize);
    p.radtime = static_cast<int16_t>(c.radtime);
    dir.add_caller(1, "Bob", p);
    play(dir, "xxxx", 1);
    EXPECT_EQ(dir.player(1).congsize, c.after) << c.radtime;
    EXPECT_EQ(dir.message_text(0), c.message) << c.radtime;
  }
}

TEST(DaysEnd, QuittingKeepsRadioAndTvForALaterDay) {
  GameDir dir;
  dir.write_door32("Bob");
  common::player p = player_with(500);
  p.church = 10;
  p.radtime = 2;
  p.tvtime = 2;
  dir.add_player(1, "Bob", p);
  auto days = dir.days();
  days.days_since[1] = 4;
  dir.set_days(days);
  play(dir, kToMenu + "Qy");
  EXPECT_EQ(dir.player(1), p);
  EXPECT_EQ(dir.recipients()[0], 0);
  EXPECT_EQ(dir.days().days_since[1], 0);
}

TEST(DaysEnd, FullQueueDropsTheMessagesWithoutDamage) {
  GameDir dir;
  dir.write_door32("Bob");
  common::player p = player_with(0);
  p.church = 10;
  p.radtime = 1;
  p.tvtime = 1;
  dir.add_player(1, "Bob", p);
  std::vector<uint8_t> full(600, 7);
  dir.write_bytes("msgwaits.dat", full);
  const auto texts = dir.read_bytes("msg.dat");
  const Result r = play(dir, "xxxx");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read_bytes("msgwaits.dat"), full);
  EXPECT_EQ(dir.read_bytes("msg.dat"), texts);
  EXPECT_EQ(dir.player(1).radtime, 0);
}

TEST(Store, HeldPlayerFileMakesTheDoorWaitThenGiveUp) {
  GameDir dir;
  dir.add_caller(1, "Bob", player_with(1000));
  Door door(dir, {"/D."});
  door.type(kToMenu);
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  {
    platform::SharedFile held;
    ASSERT_EQ(held.open(dir.file("pewbr.dat"), platform::Access::read,
                        platform::Sharing::deny_none),
              platform::OpenResult::ok);
    door.type("M");  // the menu reads the record again
    ASSERT_TRUE(door.wait_for("Error opening data files! Please inform your sysop.\n\r\n\r"
                              "Press any key to exit..."));
  }
  const Result r = door.finish();
  EXPECT_EQ(r.status, 0);
  const auto tail = r.screen.substr(r.screen.rfind("Enter thy command >"));
  EXPECT_EQ(count(tail, "\n\rWaiting for disk access\n\r"), 41);
  EXPECT_EQ(r.screen.find("Drive carefully"), std::string::npos);
}

TEST(Store, DayFileHeldByAnotherProgramIsWaitedFor) {
  GameDir dir;
  dir.add_caller(1, "Bob", player_with(1000));
  Door door(dir, {"/D."});
  door.type(kToMenu);
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  // Set after the login, which resets it too.
  auto days = dir.days();
  days.days_since[1] = 3;
  dir.set_days(days);
  platform::SharedFile held;
  ASSERT_EQ(held.open(dir.file("pewbr.daz"), platform::Access::read,
                      platform::Sharing::deny_none),
            platform::OpenResult::ok);
  door.type("Qy");  // the day's end needs the file alone
  EXPECT_FALSE(door.wait_for("Drive carefully", std::chrono::milliseconds(300)));
  EXPECT_EQ(dir.days().days_since[1], 3);
  held.close();
  EXPECT_TRUE(door.wait_for("Drive carefully"));
  EXPECT_EQ(door.finish().status, 0);
  EXPECT_EQ(dir.days().days_since[1], 0);
}

}  // namespace
}  // namespace e2e
