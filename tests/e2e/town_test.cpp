// The town: streets and churches, the supply store, statistics, the
// scoreboard, spying, literature, radio and TV.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// One caller "Bob" in slot 1 with the given record; plays the keys after
// the intro and the messages, then quits.
struct Town {
  GameDir dir;
  explicit Town(const common::player& p) {
    dir.add_caller(1, "Bob", p);
  }
  Result visit(const std::string& keys, unsigned seed = 1) {
    return play(dir, kToMenu + keys + "Qyx", seed);
  }
  common::player me() const { return dir.player(1); }
};

TEST(Streets, ChurchPricesGrowWithTheStreet) {
  const std::pair<int, const char*> cases[] = {
      {1, "$99.95"}, {10, "$9999.95"}, {50, "$249999.95"}, {99, "$980099.94"}};
  for (auto [street, price] : cases) {
    common::player p = evangelist("Bob");
    p.street = static_cast<int16_t>(street);
    Town t(p);
    const Result r = t.visit("An");
    EXPECT_NE(r.screen.find(std::string("There is a church for sale here. Is it worth ") + price +
                            " to you? (Y/N) >\n\r\n\rOh, well...\n\rPress any key to continue..."),
              std::string::npos)
        << street;
    EXPECT_EQ(t.me(), p);
  }
}

TEST(Streets, BuyingAChurchWithExactlyItsPrice) {
  common::player p = evangelist("Bob");
  p.money = 99.95f;
  p.rightlvl = 7;
  Town t(p);
  // Keys other than Y and N are ignored; the name is asked until confirmed.
  const Result r = t.visit("AxyFirst\rnSecond Holy\rYx");
  EXPECT_NE(r.screen.find("you like to name it? (50 chars)First\n\r\n\rFirst? (y/N)"
                          "\n\rOK, what then?Second Holy\n\r\n\rSecond Holy? (y/N)"
                          "\n\r\n\rOK, the Second Holy Church is now in business.\n\r"
                          "For buying this church, your righteousness level went up\n\r1 points.\n\r"
                          "\n\rPress any key to continue..."),
            std::string::npos);
  const common::player after = t.me();
  EXPECT_EQ(after.church, 1);
  EXPECT_EQ(after.churchnam.str(), "Second Holy");
  EXPECT_EQ(after.money, 99.95f - 99.95f);
  EXPECT_EQ(after.rightlvl, 8);
  EXPECT_EQ(after.plytime, 950);
}

TEST(Streets, RefusalsCostNothing) {
  struct refusal {
    int street, church;
    float money;
    const char* text;
  };
  const refusal cases[] = {
      {1, 0, 99.94f, "\n\r\n\rYou don't have enough money!\n\r\n\r\n\rPress any key to continue..."},
      {30, 30, 1e6f, "\n\r\n\rYou take another look at this scum hole and decide you don't want it!"},
      {12, 30, 1e6f, "scum hole"},
  };
  for (const auto& c : cases) {
    common::player p = evangelist("Bob");
    p.street = static_cast<int16_t>(c.street);
    p.church = static_cast<int16_t>(c.church);
    p.money = c.money;
    Town t(p);
    const Result r = t.visit("Ayx");
    EXPECT_NE(r.screen.find(c.text), std::string::npos) << c.street;
    EXPECT_EQ(t.me(), p) << c.street;
  }
}

TEST(Streets, HigherChurchReplacesTheOldOneAndRighteousnessIsCapped) {
  common::player p = evangelist("Bob");
  p.street = 40;
  p.church = 30;
  p.congsize = 250;
  p.rightlvl = 990;
  p.money = 1e6f;
  Town t(p);
  const Result r = t.visit("Ay\ryx");
  EXPECT_NE(r.screen.find("\n\r\n\rOK, the  Church is now in business.\n\r"), std::string::npos);
  EXPECT_NE(r.screen.find("\n\r40 points.\n\r"), std::string::npos);
  const common::player after = t.me();
  EXPECT_EQ(after.church, 40);
  EXPECT_EQ(after.rightlvl, 1000);
  EXPECT_EQ(after.congsize, 250);
  EXPECT_EQ(after.churchnam.str(), "");
  EXPECT_EQ(after.money, static_cast<float>(1e6f - static_cast<float>(40 * 40 * 100.0 - 0.05)));
}

TEST(Streets, MovingAsksForAStreetFrom1To99) {
  common::player p = evangelist("Bob");
  p.plytime = 100;
  Town t(p);
  const Result r = t.visit("C\r0\r99\r");
  EXPECT_EQ(count(r.screen, "\n\rMove to which street? (1 - 99) >"), 3);
  EXPECT_NE(r.screen.find("1:35 remaining...You are at 99th and Shaz Blvd."), std::string::npos);
  EXPECT_EQ(t.me().street, 99);
  EXPECT_EQ(t.me().plytime, 95);
}

TEST(Streets, MovingCostsFiveMinutesEvenWithLessLeft) {
  common::player p = evangelist("Bob");
  p.plytime = 4;
  Town t(p);
  play(t.dir, kToMenu + "C7\rx");
  EXPECT_EQ(t.me().plytime, -1);
  EXPECT_EQ(t.me().street, 7);
}

TEST(Store, ItemsAreSoldInOrderAtTheirPrices) {
  const std::pair<int, const char*> cases[] = {
      {0, "Reverend Zorozedavuvu has a Ordained Minister's Certificate\n\rfor sale. Is it worth $99.00"},
      {4, "has a Black Suit\n\rfor sale. Is it worth $24099.00"},
      {9, "has a Cadillac\n\rfor sale. Is it worth $99099.00 to you? (y/n) >"},
      {10, "Reverend Zorozedavuvu has nothing to sell you.\n\r\n\rPress any key...."},
  };
  for (auto [wardrobe, offer] : cases) {
    common::player p = evangelist("Bob");
    p.wardrobe = static_cast<int16_t>(wardrobe);
    Town t(p);
    const Result r = t.visit("Hnx");
    EXPECT_NE(r.screen.find(std::string("Welcome to Zirir Uduviriruvoz's Evangelical Supply Store!"
                                        "\n\r\n\r")),
              std::string::npos);
    EXPECT_NE(r.screen.find(offer), std::string::npos) << wardrobe;
    EXPECT_EQ(t.me(), p);
  }
}

TEST(Store, BibleBoughtWithExactlyItsPriceShowsItsPicture) {
  common::player p = evangelist("Bob");
  p.wardrobe = 1;
  p.money = 3099.0f;
  Town t(p);
  const Result r = t.visit("Hqyxx");
  EXPECT_NE(r.screen.find("OK. You now own a Holy Bible.\n\r\n\r\n\rPress any key..." + art("bible.asc") +
                          "\n\rPress any key...."),
            std::string::npos);
  const common::player after = t.me();
  EXPECT_EQ(after.money, 0.0f);
  EXPECT_EQ(after.wardrobe, 2);
  EXPECT_EQ(after.plytime, 985);
}

// Every item's picture reaches the caller in his terminal's kind: the .ans
// for ANSI, the .asc for ASCII.
TEST(Store, EachItemShowsItsPictureForTheCallersTerminal) {
  const char* const pictures[] = {"certify", "bible", "onion", "brsuit", "blsuit",
                                  "tie",     "wig",   "teeth", "cross",  "caddy"};
  for (int item = 1; item <= 10; ++item) {
    for (const int emulation : {0, 1}) {
      common::player p = evangelist("Bob");
      p.wardrobe = static_cast<int16_t>(item - 1);
      p.money = 100000.0f;
      Town t(p);
      t.dir.write_door32("Bob", emulation);
      const std::string name = std::string(pictures[item - 1]) + (emulation == 1 ? ".ans" : ".asc");
      const std::string picture = art(name);
      ASSERT_FALSE(picture.empty()) << name;
      const Result r = t.visit("Hyxx");
      EXPECT_NE(r.screen.find("Press any key..." + picture), std::string::npos) << name;
      EXPECT_EQ(t.me().wardrobe, item);
    }
  }
}

TEST(Store, TooLittleMoneyBuysNothing) {
  common::player p = evangelist("Bob");
  p.wardrobe = 6;
  p.money = 35099.0f;
  Town t(p);
  const Result r = t.visit("Hyx");
  EXPECT_NE(r.screen.find("\n\rYou don't have enough money!\n\r\n\rPress any key...."),
            std::string::npos);
  EXPECT_EQ(t.me().wardrobe, 6);
}

TEST(Store, MoneyWiredWhileTheCallerThinksIsKept) {
  common::player p = evangelist("Bob");
  Town t(p);
  Door door(t.dir, {"/D."});
  door.type(kToMenu + "H");
  ASSERT_TRUE(door.wait_for("to you? (y/n) >"));
  common::player wired = t.me();
  wired.money += 1000.0f;  // another node wires money meanwhile
  t.dir.set_player(1, wired);
  door.type("y");
  ASSERT_TRUE(door.wait_for("Press any key..."));
  door.finish();
  EXPECT_EQ(t.me().money, 35000.0f + 1000.0f - 99.0f);
  EXPECT_EQ(t.me().wardrobe, 1);
}

TEST(Stats, OwnStatisticsWithTheirPlurals) {
  common::player p = evangelist("Bob");
  p.church = 7;
  p.churchnam.set("Holy Roller");
  p.congsize = 1;
  p.radtime = 1;
  p.tvtime = 2;
  p.choir = 1;
  p.checks = 1;
  p.scandal = 1;
  p.wardrobe = 3;
  p.drunk = 1;
  p.rightlvl = -5;
  p.money = 1234.5f;
  Town t(p);
  Result r = t.visit("Bx");
  EXPECT_NE(r.screen.find("You are Bob.\n\rYou have a church at 7th and Shaz Blvd.\n\r"
                          "Your congregation contains 1 members.\n\r"
                          "You have 1 hour of radio time.\n\r"
                          "You have 2 hours of TV time. \n\r"
                          "There is 1 singer in your choir.\n\r"
                          "You have $1234.50.\n\r"
                          "You are carrying 1 traveller's check.\n\r"
                          "Church name is Holy Roller.\n\r"
                          "Your righteousness level is -5.\n\r"
                          "According to gossip, you are involved in 1 sex scandal.\n\r"
                          "Your best inventory item is a Handkerchief with onion.\n\r"
                          "You have had 1 drink.\n\r"
                          "Press any key to continue..."),
            std::string::npos);
  EXPECT_EQ(t.me(), p);

  p = evangelist("Bob");
  p.choir = 0;
  t.dir.set_player(1, p);
  r = t.visit("Bx");
  EXPECT_NE(r.screen.find("You are Bob.\n\rYou have no church.\n\r"), std::string::npos);
  EXPECT_NE(r.screen.find("You have 0 hours of radio time.\n\r"), std::string::npos);
  EXPECT_NE(r.screen.find("There are 0 singers in your choir.\n\r"), std::string::npos);
  EXPECT_NE(r.screen.find("You are carrying nothing.\n\rYou are sober.\n\r"), std::string::npos);
  EXPECT_EQ(r.screen.find("Church name is"), std::string::npos);
}

TEST(Stats, StatisticsAreColouredForAnsiCallers) {
  common::player p = evangelist("Bob");
  Town t(p);
  t.dir.write_door32("Bob", 1);
  const Result r = t.visit("Bx");
  // Labels bright cyan, values bright green.
  EXPECT_NE(r.screen.find("\x1b[2J\x1b[H\x1b[0;1;36;40mYou are \x1b[32mBob\x1b[36m.\n\r"),
            std::string::npos);
}

TEST(Scoreboard, RowsInSlotOrderWithAlignmentColumns) {
  GameDir dir;
  dir.write_door32("P3");
  const std::pair<int, int> players[] = {{3, 101}, {9, 100}, {20, -101}};
  for (auto [slot, right] : players) {
    common::player p = evangelist(slot == 20 ? std::string(35, 'h') : numbered("Pastor ", slot));
    p.rightlvl = static_cast<int16_t>(right);
    p.congsize = static_cast<int16_t>(slot * 10);
    dir.add_player(slot, numbered("P", slot), p);
  }
  const Result r = play(dir, kToMenu + "LxQyx");
  EXPECT_NE(r.screen.find("The Scoreboard:\n\r\n\r"
                          "Pastor                              G/N/E     Church Membership\n\r" +
                          std::string(63, '*') + "\n\r"
                          "Pastor 3                            GOOD              30\n\r"
                          "Pastor 9                            NEUTRAL           90\n\r" +
                          std::string(35, 'h') + " EVIL             200\n\r"
                          "\n\r\n\r\n\rPress any key..."),
            std::string::npos);
}

TEST(Scoreboard, ThirteenPlayersFillAPageAndTheLastPromptStandsAlone) {
  GameDir dir;
  dir.write_door32("P1");
  for (int slot = 1; slot <= 13; ++slot)
    dir.add_player(slot, numbered("P", slot), evangelist(numbered("Pastor ", slot)));
  const Result r = play(dir, kToMenu + "LxxQyx");
  EXPECT_NE(r.screen.find("Pastor 13                           NEUTRAL            0\n\r"
                          "\n\r\n\rPress any key...\f\r\n\n\r\n\r\n\rPress any key..."),
            std::string::npos);
}

TEST(Spy, ShowsTheRivalTellsHimAndCostsThreeMinutes) {
  GameDir dir;
  dir.write_door32("Spy");
  common::player spy = evangelist("Sneaky Pete");
  dir.add_player(2, "Spy", spy);
  common::player victim = evangelist("Victor");
  victim.church = 21;
  victim.churchnam.set("Big Tent");
  victim.wardrobe = 9;
  victim.money = 12.5f;
  victim.congsize = 1;
  victim.choir = 2;
  victim.scandal = 0;
  victim.rightlvl = -50;
  dir.add_player(5, "Vic", victim);
  dir.add_player(7, "Other", evangelist("Otto"));
  // 0, own slot, an empty slot, 25 and 99 are asked again.
  const Result r = play(dir, kToMenu + "G0\r2\r3\r25\r99\r5\rxQyx");
  EXPECT_NE(r.screen.find("Which player would you like to spy on?\n\r\n\r5) Victor\n\r7) Otto\n\r\n\r>"),
            std::string::npos);
  EXPECT_EQ(count(r.screen, "Which player? >"), 5);
  EXPECT_NE(r.screen.find("The Right Reverend Victor is pastor of the \n\rBig Tent Church at 21st and "
                          "Shaz Blvd.\n\rBest inventory item is a Gold Cross.\n\r"
                          "Cash on hand $12.50\n\rInvolved in 0 sex scandals.\n\r"
                          "Righteousness Level -50\n\rCongregation has 1 member.\n\r"
                          "Choir has 2 singers.\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(dir.player(2).plytime, 997);
  EXPECT_EQ(dir.recipients()[0], 5);
  EXPECT_EQ(dir.message_text(0), "Sneaky Pete spied on you.");

  // The victim reads it at his next login.
  dir.write_door32("Vic");
  const Result seen = play(dir, kToMenu + "Qyx");
  EXPECT_NE(seen.screen.find("\n\rSneaky Pete spied on you.\n\r\n\rAll messages have been seen."),
            std::string::npos);
}

TEST(Spy, AloneInTheGameThereIsNobodyToSpyOn) {
  common::player p = evangelist("Bob");
  Town t(p);
  const Result r = t.visit("Gx");
  EXPECT_NE(r.screen.find("There are no other evangelists in this game!\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(t.me(), p);
  EXPECT_EQ(t.dir.recipients()[0], 0);
}

TEST(Literature, BringsTwoToFourMembersUnlessTheChurchIsFull) {
  struct lit_case {
    int church, congsize, choir;
    const char* text;
  };
  const lit_case cases[] = {
      {0, 0, 0, "\n\rNobody is going to come to a church that doesn't exist!"},
      {5, 40, 8, "\n\rYour church is full!"},
  };
  for (const auto& c : cases) {
    common::player p = evangelist("Bob");
    p.church = static_cast<int16_t>(c.church);
    p.congsize = static_cast<int16_t>(c.congsize);
    p.choir = static_cast<int16_t>(c.choir);
    Town t(p);
    const Result r = t.visit("Dx");
    EXPECT_NE(r.screen.find(std::string(c.text) + "\n\r\n\rPress any key...."), std::string::npos);
    EXPECT_EQ(t.me(), p);
  }
  for (unsigned seed = 1; seed <= 12; ++seed) {
    common::player p = evangelist("Bob");
    p.church = 5;
    p.congsize = 39;
    p.choir = 8;
    Town t(p);
    const Result r = t.visit("Dx", seed);
    const int gain = t.me().congsize - 39;
    EXPECT_GE(gain, 2) << seed;
    EXPECT_LE(gain, 4) << seed;
    EXPECT_NE(r.screen.find("You hand out literature to passers by. " + std::to_string(gain) +
                            " of them actually\n\rlooked interested.\n\r\n\r"),
              std::string::npos);
    EXPECT_EQ(t.me().plytime, 980);
  }
}

TEST(Airtime, HoursAreCappedAndPaidFor) {
  common::player p = evangelist("Bob");
  p.church = 3;
  p.radtime = 19;
  p.money = 4000.0f;
  Town t(p);
  const Result r = t.visit("E2\r1\rx");
  EXPECT_NE(r.screen.find("Welcome to KGOD 96.9FM Radio, Sales Department!\n\r\n\rYou have  $4000 and 19 "
                          "hours of radio time.\n\r\n\r\n\rRadio time will cost you $2000 an hour."),
            std::string::npos);
  EXPECT_NE(r.screen.find(">2\n\r\n\rYou can't have more than 20 total.\n\r\n\rHow many hours"),
            std::string::npos);
  EXPECT_NE(r.screen.find("OK. You have bought 1 hour of radio time.\n\r\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  const common::player after = t.me();
  EXPECT_EQ(after.radtime, 20);
  EXPECT_EQ(after.money, 2000.0f);
  EXPECT_EQ(after.plytime, 990);

  // 20 hours of radio do not stop TV; exactly the money for 2 hours buys 2.
  common::player q = after;
  q.money = 20000.0f;
  t.dir.set_player(1, q);
  const Result tv = t.visit("E" "x" "F3\r2\rx");
  EXPECT_NE(tv.screen.find("\n\rYou have enough radio time already!\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_NE(tv.screen.find("You have  $20000 and 0 hours of TV time."), std::string::npos);
  EXPECT_NE(tv.screen.find(">3\n\r\n\rYou don't have enough money!"), std::string::npos);
  EXPECT_EQ(t.me().tvtime, 2);
  EXPECT_EQ(t.me().money, 0.0f);
}

TEST(Airtime, NoChurchAndZeroHours) {
  common::player p = evangelist("Bob");
  Town t(p);
  Result r = t.visit("Fx");
  EXPECT_NE(r.screen.find("\n\rGet a church first!\n\r\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(t.me(), p);
  p.church = 1;
  p.tvtime = 1;
  t.dir.set_player(1, p);
  r = t.visit("F\rx");
  EXPECT_NE(r.screen.find("and 1 hour of TV time."), std::string::npos);
  EXPECT_NE(r.screen.find("OK. You have bought 0 hours of TV time."), std::string::npos);
  EXPECT_EQ(t.me().plytime, 990);
  EXPECT_EQ(t.me().money, 35000.0f);
}

// Another node takes the caller's money while he answers: the purchase is
// counted again on the record it changes, buys nothing and costs nothing.
TEST(Purchases, MoneyTakenWhileTheCallerAnswersBuysNothing) {
  struct row {
    const char* name;
    std::string keys;    // from the menu to the question
    const char* prompt;  // the question
    std::string answer;
    const char* refusal;
    int plytime;  // the sales department's time is taken as it makes its offer
  } rows[] = {
      {"church", "A", " to you? (Y/N) >", "yHoly\ry", "\n\r\n\rYou don't have enough money!\n\r\n\r", 1000},
      {"radio", "E", "How many hours would you like to buy? >", "1\r",
       "\n\r\n\rYou don't have enough money!\n\r\n\rPress any key...", 990},
      {"TV", "F", "How many hours would you like to buy? >", "1\r",
       "\n\r\n\rYou don't have enough money!\n\r\n\rPress any key...", 990},
      {"supply store", "H", " to you? (y/n) >", "y", "\n\rYou don't have enough money!\n\r", 1000},
  };
  for (const row& c : rows) {
    common::player p = evangelist("Bob");
    p.church = 1;
    p.street = 2;
    Town t(p);
    Door door(t.dir, {"/D."});
    door.type(kToMenu + c.keys);
    ASSERT_TRUE(door.wait_for(c.prompt)) << c.name;
    common::player robbed = t.me();
    robbed.money = 50.0f;  // sabotage on another node
    t.dir.set_player(1, robbed);
    door.type(c.answer);
    EXPECT_TRUE(door.wait_for(c.refusal)) << c.name;
    door.type("xQy");
    EXPECT_EQ(door.finish().status, 0);
    const common::player after = t.me();
    EXPECT_EQ(after.money, 50.0f) << c.name;
    EXPECT_EQ(after.church, 1) << c.name;
    EXPECT_EQ(after.radtime + after.tvtime + after.wardrobe, 0) << c.name;
    EXPECT_EQ(after.plytime, c.plytime) << c.name;
  }
}

}  // namespace
}  // namespace e2e
