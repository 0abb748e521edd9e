// The dark alley behind the whorehouse: the crack house, the money shop and
// the post office; and the welfare form from the main menu.

#include <gtest/gtest.h>

#include "tests/e2e/back_rooms.h"

namespace e2e {
namespace {

// The alley menu exactly as the door prints it: a form feed, then lines ending "\n\r". Tests count
// how often it appears to learn how many times the alley was drawn, and look for it right after a
// scene to prove the door went back to the alley.
const std::string kAlley =
    "\f\r\nThe Dark Alley\n\r\n\r"
    "This does not look like a safe place to be. There are some\n\r"
    "doors here. Be careful which one you try.\n\r\n\r"
    "[A] See what's behind the red door\n\r[B] See what's behind the green door\n\r"
    "[C] See what's behind the black door\n\r[D] See what's behind the white door\n\r\n\r>";

// The keys from the main menu into the alley, and from the alley out of the
// game.
const std::string kToAlley = kToMenu + "IE";
// B leaves through the green door, which the first test shows leads back to the Heavenly Hostess;
// the keys after it take the player from there out of the game.
const std::string kOut = "BXQyx";

// Only the entry and exit keys are supplied here; the game directory, visit and me come from
// BackRoom, so each test gets a fresh game with this one player.
struct Alley : BackRoom {
  explicit Alley(const common::player& p) : BackRoom(p, kToAlley, kOut) {}
};

// Apart from the cash, the record is evangelist("Bob"), so money and other fields can be compared
// against that starting record (35000 cash, 1000 minutes, per the wire and crack house
// expectations).
common::player with_money(float money) {
  common::player p = evangelist("Bob");
  p.money = money;
  return p;
}

// Neither z nor 7 is an alley choice, so each redraws the menu: the entry draw plus two redraws
// gives the count of 3. The B in kOut then shows the alley followed directly by the Heavenly
// Hostess, and nothing in the record changes.
TEST(Alley, OtherKeysRedrawTheAlleyAndTheGreenDoorLeadsBack) {
  const common::player p = evangelist("Bob");
  Alley a(p);
  const Result out = a.visit("z7");
  EXPECT_EQ(count(out.screen, kAlley), 3);
  EXPECT_NE(out.screen.find(kAlley + "\f\r\nWelcome to the Heavenly Hostess"), std::string::npos);
  EXPECT_EQ(a.me(), p);
}

// The keys go through play rather than visit because this route enters the alley by being tossed
// out of the whorehouse, not through kToAlley's E; the alley is drawn once before kOut leaves it.
TEST(Alley, AGuestTossedOutOfTheWhorehouseLandsInTheAlley) {
  Alley a(evangelist("Bob"));
  const Result out = play(a.dir, kToMenu + "IFxxx" + kOut);
  EXPECT_NE(out.screen.find("Toss him out the back!"), std::string::npos);
  EXPECT_EQ(count(out.screen, kAlley), 1);
}

// The second argument to in_whorehouse_with is the time left, here 4 minutes. With that little
// time, E brings back the main command prompt instead of the alley, and the alley's title never
// appears.
TEST(Alley, ShortOfTimeTheAlleyShowsNothing) {
  Alley a(evangelist("Bob"));
  Door door(a.dir, {"/D."});
  a.in_whorehouse_with(door, 4);
  door.type("E");
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  door.type("Qyx");
  EXPECT_EQ(count(door.finish().screen, "The Dark Alley"), 0);
}

// seed_drawing(10, 9) makes the one-in-ten draw come up 9, the shooting. Both an empty and a full
// pocket are tried, and God's speech is the same for both.
TEST(CrackHouse, OneTimeInTenThePlayerIsShotAndLosesHisCash) {
  for (const float money : {0.0f, 1234.5f}) {
    common::player p = evangelist("100% Bob");
    p.money = money;
    p.rightlvl = 7;
    Alley a(p);
    const Result out = a.visit("Cx", seed_drawing(10, 9));
    EXPECT_NE(out.screen.find(
                  "\f\r\nOh, no! It looks like you have stumbled into a crack house!\n\r"
                  "\n\r        BANG!\f\r\nHELLO, 100% Bob, THIS IS GOD!\n\r\n\r"
                  "I send you to do my work on this earth, and what do I find?\n\r"
                  "Here you are lying dead on the floor of a crack house!\n\r"
                  "I should send you to hell for being so stupid, but that\n\r"
                  "would be too good for you. \n\r\n\r"
                  "Obviously you can't buy crack if you don't have money...\n\r\n\r"
                  "\n\r\n\rPress any key..." +
                  kAlley),
              std::string::npos)
        << money;
    // The expected record is the starting one with only the cash gone, so rightlvl stays 7 and no
    // minutes are spent.
    p.money = 0.0f;
    EXPECT_EQ(a.me(), p);
  }
}

// A: $500.00 is not enough but $500.50 is, leaving 50 cents, rightlvl -50 and 10 minutes gone
// (1000 to 990). B: a $2 pocket is untouched while $100 drops to $50, and plytime falls to 0
// either way, ending the day. C: only the text changes. The z before A in the first case is
// ignored at the prompt.
TEST(CrackHouse, BuyingReasoningAndRunning) {
  struct choice {
    std::string keys;
    float money;
    float after_money;
    int after_rightlvl, after_plytime;
    const char* text;
  };
  const choice cases[] = {
      {"zA", 500.00f, 500.00f, 0, 1000,
       "\f\r\nYou try to score some crack, but you don't have\n\rthe 500 bucks. The dealer tells "
       "you to come back\n\rwhen you have some real cash.\n\r\n\r\n\rPress any key..."},
      {"A", 500.50f, 0.50f, -50, 990,
       "\f\r\nYou score some crack. Are you sure this something\n\ra preacher should be doing?\n\r"
       "\n\r\n\rPress any key..."},
      {"B", 2.00f, 2.00f, 0, 0,
       "\f\r\nThe crack dealer is amused by your antics. He puts down\n\r"
       "the gun, picks up a baseball bat, and breaks both of your\n\r"
       "arms. You will have to find out tomorrow just how bad he\n\r"
       "messed you up, but you can bet that the hospital bill will\n\r"
       "be mighty expensive! \n\r\n\r\n\rPress any key..."},
      {"B", 100.00f, 50.00f, 0, 0, "be mighty expensive!"},
      {"C", 100.00f, 100.00f, 0, 1000,
       "\f\r\nYou turn around and run like hell. Bullets whiz past\n\r"
       "your ears! You got away this time, but maybe you had\n\r"
       "better stay away from crack houses from now on.\n\r\n\r\n\rPress any key..."},
  };
  // Drawing 0 instead of 9 keeps the gun pointed rather than fired, so each choice is reached; the
  // trailing x dismisses its Press any key.
  for (const choice& c : cases) {
    Alley a(with_money(c.money));
    const Result out = a.visit("C" + c.keys + "x", seed_drawing(10, 0));
    EXPECT_NE(out.screen.find("crack house!\n\rA crack dealer points a gun at your head! What will "
                              "you do?\n\r\n\r[A] Try to buy some crack\n\r"
                              "[B] Attempt to reason with the guy\n\r[C] Run like HELL!!!\n\r\n\r>"
                              "\f\r\n"),
              std::string::npos)
        << c.keys << c.money;
    EXPECT_NE(out.screen.find(c.text), std::string::npos) << c.keys << c.money;
    EXPECT_EQ(a.me().money, c.after_money) << c.keys << c.money;
    EXPECT_EQ(a.me().rightlvl, c.after_rightlvl) << c.keys << c.money;
    EXPECT_EQ(a.me().plytime, c.after_plytime) << c.keys << c.money;
  }
}

// The crack costs $500 and 10 minutes, so 7 minutes left becomes -3 and 1000 becomes 500. The day
// ends at once, and the alley is drawn only on entry.
TEST(CrackHouse, CrackBoughtWithSevenMinutesLeftEndsTheDay) {
  Alley a(with_money(1000.0f));
  Door door(a.dir, {"/D."}, seed_drawing(10, 0));
  a.in_whorehouse_with(door, 7);
  door.type("ECAx");
  ASSERT_TRUE(door.wait_for("Press a key to return to the BBS..."));
  door.type("x");
  EXPECT_EQ(count(door.finish().screen, "The Dark Alley"), 1);
  EXPECT_EQ(a.me().plytime, -3);
  EXPECT_EQ(a.me().money, 500.0f);
}

// The shared opening of the shop's refusals; each case appends the rest of its own message.
const std::string kPocketPool =
    "You feel around in your pockets and find that you don't have\n\r";

// Checks cost $105 each: 2 cost exactly the $210 on hand and leave 0, while 3 ($315) are refused
// with nothing changed. An empty entry buys 0. 32700 + 67 reaches 32767, the largest 16-bit count,
// at a cost of 67 * 105 = 7035; 68 would pass it and is refused. D is the white door, and the z is
// ignored at the shop prompt.
TEST(MoneyShop, TravellersChecksAreBoughtAt105) {
  struct purchase {
    float money;
    int checks;
    std::string n;
    float after_money;
    int after_checks;
    std::string text;
  };
  const purchase cases[] = {
      {210.0f, 0, "2", 0.0f, 2,
       "OK. You have purchased 2 traveller's checks.\n\r\n\r\n\rPress any key..."},
      {210.0f, 0, "3", 210.0f, 0,
       kPocketPool + "enough money to pay for these checks. You had better get out of\n\r"
                     "here before the clerk thinks you're playing pocket pool!\n\r\n\r"
                     "\n\rPress any key..."},
      {210.0f, 5, "1", 105.0f, 6, "OK. You have purchased 1 traveller's check.\n\r"},
      {210.0f, 0, "", 210.0f, 0, "OK. You have purchased 0 traveller's checks.\n\r"},
      {1e6f, 32700, "67", 1e6f - 67 * 105, 32767, "OK. You have purchased 67 traveller's checks."},
      {1e6f, 32700, "68", 1e6f, 32700,
       "The clerk says you can't carry more than 32767 traveller's checks.\n\r\n\r"
       "\n\rPress any key..."},
  };
  for (const purchase& c : cases) {
    common::player p = with_money(c.money);
    // checks is a 16-bit field, which is why 32767 is the carrying limit tested below.
    p.checks = static_cast<int16_t>(c.checks);
    Alley a(p);
    const Result out = a.visit("DzA" + c.n + "\rx");
    EXPECT_NE(out.screen.find("\f\r\nThe Money Shoppe\n\r\n\r"
                              "This place looks like the welfare office, only a little more\n\r"
                              "modern. A clerk sits behind a bulletproof glass window.\n\r\n\r"
                              "[A]-Buy traveller's checks\n\r"
                              "[B]-Wire money to another evangelist\n\r"
                              "[C]-Cash traveller's checks\n\r[Q]-Get outta here\n\r"
                              "\n\rThe clerk says, \"Whattadaya want?\" >\f\r\n"
                              "$100 Traveller's checks are $105 each.\n\r\n\rYou have $"),
              std::string::npos);
    EXPECT_NE(out.screen.find("How many would you like to buy? (99 max) >" + c.n + "\n\r\n\r" +
                              c.text),
              std::string::npos)
        << c.n;
    EXPECT_EQ(a.me().money, c.after_money) << c.n;
    EXPECT_EQ(a.me().checks, c.after_checks) << c.n;
  }
}

// With no other player the wire ends before any amount is asked. In the cases, 5 hundreds cost 5 *
// 110 = 550: $1000 leaves $450, $550 exactly leaves 0, and $549.99 is refused. An empty amount
// still reports the money as sent but moves nothing.
TEST(MoneyShop, WiresGoOnlyToOtherPlayersAndCost110PerHundred) {
  Alley lone(evangelist("Bob"));
  EXPECT_NE(lone.visit("DBx").screen.find(
                "\f\r\nWire money to which player?\n\r\n\r"
                "There are no other evangelists in this game!\n\r\n\rPress any key..." +
                kAlley),
            std::string::npos);

  struct wire {
    float money;
    std::string hundreds;
    float after_money;
    float carl_gets;
    std::string text;
  };
  const wire cases[] = {
      {1000.0f, "5", 450.0f, 500.0f, "OK. The money has been sent.\n\r\n\r\n\rPress any key..."},
      {550.0f, "5", 0.0f, 500.0f, "OK. The money has been sent."},
      {549.99f, "5", 549.99f, 0.0f,
       kPocketPool + "enough money to pay for the wire. You had better get out of\n\r"
                     "here before the clerk thinks you're playing pocket pool!\n\r\n\r"
                     "\n\rPress any key..."},
      {1000.0f, "", 1000.0f, 0.0f, "OK. The money has been sent."},
  };
  for (const wire& c : cases) {
    Alley a(with_money(c.money));
    a.dir.add_player(3, "Carl", evangelist("Carl"));
    a.dir.add_player(5, "Dan", evangelist("Dan"));
    // The own slot, a free slot, 0, nothing and 25 are refused.
    const Result out = a.visit("DB1\r2\r0\r\r25\r3\r" + c.hundreds + "\rx");
    EXPECT_NE(out.screen.find("\f\r\nWire money to which player?\n\r\n\r\n\r3) Carl\n\r5) Dan\n\r\n\r>1"
                              "Which player? >2\n\rWhich player? >0\n\rWhich player? >\n\r"
                              "Which player? >25\n\rWhich player? >3\n\r\f\r\n"
                              "Wiring money to another player will cost you $110 for each\n\r"
                              "$100. How many hundreds of dollars would you like to send?\n\r"
                              "\n\rEnter amount in hundreds of dollars (99 max) >" +
                              c.hundreds + "\n\r\n\r" + c.text),
              std::string::npos)
        << c.money;
    EXPECT_EQ(a.me().money, c.after_money) << c.money;
    // Carl gets the full $100 per hundred on top of evangelist's $35000, and Dan's cash shows the
    // wire touches no one else.
    EXPECT_EQ(a.dir.player(3).money, 35000.0f + c.carl_gets) << c.money;
    EXPECT_EQ(a.dir.player(5).money, 35000.0f) << c.money;
  }
}

// Cases in order: no checks at all; asking for 0; asking for more than held; then the three
// answers to the clerk. z is ignored before A, and only C pays out, $100 per check, so cashing 2
// of 3 leaves 1 check and $300.
TEST(MoneyShop, ChecksAreCashedOnlyByBullyingTheClerk) {
  const std::string id_scene =
      "\f\r\nThe clerk asks you for your ID. You feel around in your\n\r"
      "pockets and realize that you have not even applied for a\n\r"
      "driver's license since you joined this game. What excuse\n\r"
      "will you give the clerk?\n\r\n\r"
      "[A] Couldn't you go ahead and do it just this once?\n\r"
      "[B] Uh, never mind, I'll go get a driver's license.\n\r"
      "[C] Listen, you stupid bitch! I don't need a f*$%ing\n\r"
      "    ID to cash traveller's checks!\n\r\n\r"
      "What are you going to charm her with? >\f\r\n\n\r\n\r";
  struct cashing {
    int checks;
    std::string keys;
    int after_checks;
    float after_money;
    std::string text;
  };
  const cashing cases[] = {
      {0, "", 0, 100.0f, "\f\r\nYou don't have any checks to cash!\n\r"},
      {1, "0\r", 1, 100.0f,
       "You have 1 traveller's check.\n\r\n\rHow many would you like to cash? (99 max) >0\n\r\n\r"
       "Obviously you have better things to do than cash traveller's\n\rchecks!\n\r"},
      {2, "3\r", 2, 100.0f,
       "You have 2 traveller's checks.\n\r\n\r"
       "How many would you like to cash? (99 max) >3\n\r\n\r" +
           kPocketPool +
           "that many checks! You had better get out of here before the\n\r"
           "clerk thinks you're playing pocket pool!\n\r\n\r"},
      {2, "2\rzA", 2, 100.0f,
       id_scene + "The clerk just shrugs.  \"Policy is policy\", she replies.\n\r"},
      {2, "2\rB", 2, 100.0f,
       id_scene + "Good idea. You head out in search of the City of Shaz DMV.\n\r"},
      {3, "2\rC", 1, 300.0f,
       id_scene + "The clerk replies, \"Oops! You're right. Sorry, I'm new here.\"\n\r"
                  "She hands you $200.00 in cash.\n\r"},
  };
  for (const cashing& c : cases) {
    common::player p = with_money(100.0f);
    p.checks = static_cast<int16_t>(c.checks);
    Alley a(p);
    const Result out = a.visit("DC" + c.keys + "x");
    EXPECT_NE(out.screen.find(c.text + "\n\r\n\rPress any key..." + kAlley), std::string::npos)
        << c.keys;
    EXPECT_EQ(a.me().checks, c.after_checks) << c.keys;
    EXPECT_EQ(a.me().money, c.after_money) << c.keys;
  }
  // Q at the shop prompt returns straight to the alley.
  Alley a(with_money(100.0f));
  EXPECT_NE(a.visit("DQ").screen.find("Whattadaya want?\" >" + kAlley), std::string::npos);
}

// Carl fills in the welfare form on node 2 while Bob wires him money: the
// money is his when the form is decided, and stays his.
TEST(MoneyShop, MoneyWiredToAPlayerPlayingElsewhereIsNeverLost) {
  // Carl's form stops at the alien question, after his record is read and before it is decided;
  // Bob's $500 wire lands in that gap, and Carl's later save must keep it.
  Alley a(with_money(1000.0f));
  a.dir.add_player(2, "Carl", with_money(900.0f));
  Door carl(a.dir, {"/D" + a.dir.node(2, "Carl")});
  // K opens the welfare office, y applies, then name, address, an empty card number and race 0.
  carl.type(kToMenu + "KyCarl\rthe street\r\r0\r");
  ASSERT_TRUE(carl.wait_for("Are you an illegal alien? (y/n) >"));
  Door bob(a.dir, {"/D."});
  bob.type(kToAlley + "DB2\r5\r");
  ASSERT_TRUE(bob.wait_for("OK. The money has been sent."));
  carl.type("n");
  ASSERT_TRUE(carl.wait_for("Press any key..."));
  carl.type("xQyx");
  bob.type("x" + kOut);
  carl.finish();
  bob.finish();
  // Bob pays 5 * 110 = 550 of his 1000. Carl's 900 + 500 = 1400 is over the $1000 limit, so the
  // decision sets olimit, and the form takes 60 of his 1000 minutes.
  EXPECT_EQ(a.me().money, 450.0f);
  const common::player c = a.dir.player(2);
  EXPECT_EQ(c.money, 1400.0f);
  EXPECT_EQ(c.plytime, 940);
  EXPECT_EQ(c.handouts.olimit, 1);  // over the limit with the wired money
}

// The keys of a whole welfare form from the main menu.
std::string form(const std::string& name, const std::string& card, const std::string& race,
                 char alien) {
  // The alien answer is a single key with no Enter; the trailing x dismisses the Press any key
  // after the decision.
  return "Ky" + name + "\r1 Main St.\r" + card + "\r" + race + "\r" + alien + "x";
}

// The welfare fields go award, card, name, cash limit, matching the order of reasons in kReasons.
// A 4-digit card passes but 5 digits count as a card; the name must match exactly, case included;
// $1000.00 is allowed but $1000.01 is over. A yes to the alien question (either case) raises 169
// to 369. The form never pays cash itself and always costs 60 minutes.
TEST(Welfare, TheFormDecidesAndTheAwardWaitsForTheLetter) {
  struct application {
    float money;
    std::string name, card, race;
    char alien;
    common::welfare decision;
  };
  const application cases[] = {
      {1000.00f, "Bob", "1234", "0", 'n', {169, 0, 0, 0}},
      {1000.00f, "Bob", "", "1", 'n', {169, 0, 0, 0}},
      {1000.01f, "Bob", "", "1", 'n', {0, 0, 0, 1}},
      {10.0f, "Bob", "12345", "", 'n', {0, 1, 0, 0}},
      {10.0f, "bob", "", "", 'n', {0, 0, 1, 0}},
      {5000.0f, "Bobby", "123456789", "3", 'y', {0, 1, 1, 1}},
      {10.0f, "Bob", "", "9", 'Y', {369, 0, 0, 0}},  // a race above 5 counts as none
  };
  for (const application& c : cases) {
    Alley a(with_money(c.money));
    play(a.dir, kToMenu + form(c.name, c.card, c.race, c.alien) + "Qyx");
    EXPECT_EQ(a.me().handouts, c.decision) << c.name << c.card << c.money;
    EXPECT_EQ(a.me().money, c.money);
    EXPECT_EQ(a.me().plytime, 940);
  }
  // Race 5 and the alien answer: 369 to 769 in steps of 100.
  for (unsigned seed = 1; seed < 60000; seed += 6007) {
    Alley a(with_money(10.0f));
    play(a.dir, kToMenu + form("Bob", "", "5", 'y') + "Qyx", seed);
    EXPECT_EQ(a.me().handouts.award, 369 + 100 * draws{seed}.random(5)) << seed;
  }
}

TEST(Welfare, TheFormAsTheCallerSeesItAndDeclining) {
  common::player p = with_money(10.0f);
  p.plytime = 50;
  Alley a(p);
  // z is ignored at the y/n prompt, an upper-case N declines, and x dismisses the reply before the
  // full form is filled in.
  const Result out = play(a.dir, kToMenu + "KzN" + "x" + form("Bob", "12", "2", 'n'));
  EXPECT_NE(out.screen.find(
                "\f\r\nThe City of Shaz Department of Economic Security\n\r\n\r"
                "This place looks like a showroom for antique office equipment.\n\r"
                "\n\rThe clerk grunts and gestures toward a clipboard. It \n\r"
                "looks like she wants you to fill out an application. Do you want \n\r"
                "to apply for assistance? (y/n) >"
                "\n\r\n\rRight! There must be a better way to make money...\n\r"
                "\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_NE(out.screen.find(
                "(y/n) >\f\r\n                  *** Application for Financial Assistance *** \n\r"
                "\n\rFailure to properly complete this form may cause benefits\n\r"
                "to be delayed or denied.\n\r\n\rPlease print your name >Bob"
                "\n\r\n\rYour mailing address:\n\r>1 Main St.\n\r\n\rVisa/MC number >12"
                "\n\r\n\rYour race? (check one)\n\r\n\r[0] Skip Question\n\r[1] Oriental\n\r"
                "[2] White\n\r[3] Hispanic\n\r[4] Native American\n\r[5] Black\n\r>2"
                "\n\r\n\rAre you an illegal alien? (y/n) >"
                "\n\r\n\rOK. Keep watching your mailbox.\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  // The application takes the last 50 minutes, and the day ends.
  EXPECT_EQ(a.me().plytime, 0);
  EXPECT_NE(out.screen.find("Your time is up for today."), std::string::npos);
}

// The letter is built from these pieces: the letterhead, the approval when an award waits, the
// reasons for each set flag, then the signature.
const std::string kLetterhead =
    "Department of Financial Assistance\n\r101 West Church Street\n\rCity of Shaz\n\r\n\r"
    "re: case#501564657846578465784301651\n\rDear Bob;\n\r\n\r";
const std::string kApproval =
    "    We are sorry to inform you that we could find no legitimate\n\r"
    "reason to deny your welfare benefits. Enclosed is $169\n\r"
    "in cash, which could have just as easily have been spent padding\n\r"
    "the pockets of defense contractors were it not for people like \n\r"
    "you. We hope you're happy. \n\r\n\r\n\r";
const std::string kReasons =
    "    We are sorry to inform you that your application for assistance\n\r"
    "has been denied for the following reason(s):\n\r\n\r"
    "    You have a major credit card, which makes you ineligible under\n\r"
    "City of Shaz Revised Statute #329059821-7589431-75321.\n\r\n\r"
    "    The name on your application did not match the name in our records.\n\r\n\r"
    "    Your cash on hand exceeded the maximum allowable limit.\n\r\n\r";
const std::string kSignature =
    "                                      Very truly Yours,\n\r"
    "                                      Edna Quimby, caseworker\n\r\n\rPress any key...";

// The post office with the letters it hands over: the queue's draws, the
// letter, and nothing the second time.
TEST(PostOffice, TheLetterIsReadOnceAndPaysItsAward) {
  struct letter {
    common::welfare waiting;
    std::string text;
    float pays;
  };
  // When an award and denial flags both wait, the letter carries both paragraphs and still pays
  // the award.
  const letter cases[] = {
      {{169, 0, 0, 0}, kLetterhead + kApproval + kSignature, 169.0f},
      {{0, 1, 1, 1}, kLetterhead + kReasons + kSignature, 0.0f},
      // An award that waited while a later application was denied.
      {{169, 1, 1, 1}, kLetterhead + kApproval + kReasons + kSignature, 169.0f},
  };
  for (const letter& c : cases) {
    common::player p = with_money(100.0f);
    p.handouts = c.waiting;
    Alley a(p);
    const unsigned seed = 4242;
    // The door draws the ticket (25 plus up to 73) and then the number of people ahead (1 to 20)
    // from the seed in that order, so the same draws here predict the screen; each person ahead
    // costs 3 minutes.
    draws d{seed};
    const int ticket = 25 + d.random(74);
    const int ahead = 1 + d.random(20);
    // A is the red door to the post office, T takes a ticket and W waits.
    const Result out = a.visit("ATWxnyx", seed);
    EXPECT_NE(out.screen.find(
                  "\f\r\nThe City of Shaz Post Office\n\r\n\r"
                  "This place is really big! There is a long counter with\n\r"
                  "ten service windows. Eight of them are closed. There is\n\r"
                  "a ticket dispenser here in front of you.\n\r\n\r"
                  "Would you like to take a number or leave? (t/l) >\n\r\n\r"
                  "Your ticket number is " +
                  std::to_string(ticket) + ". Now serving " + std::to_string(ticket - ahead) +
                  ". Would you like\n\rto stick around and wait, or leave? (w/l) >"
                  "\n\r\n\rOK, after waiting around for " +
                  std::to_string(3 * ahead) +
                  " minutes, you finally make it\n\rto the counter.\n\r\n\rPress any key..."
                  "\f\r\nThe clerk says, \"You have a letter from the welfare\n\r"
                  "office. Want to read it? (y/y) >\f\r\n" +
                  c.text + kAlley),
              std::string::npos)
        << c.waiting.award;
    EXPECT_EQ(a.me().money, 100.0f + c.pays);
    // Reading the letter clears every welfare field, not just the award.
    EXPECT_EQ(a.me().handouts, common::welfare{});
    EXPECT_EQ(a.me().plytime, 1000 - 3 * ahead);
    // Read once: the next visit finds no mail, after the wait.
    const Result again = a.visit("ATWxx", seed);
    EXPECT_NE(again.screen.find("to the counter.\n\r\n\rPress any key...\f\r\n"
                                "\n\rI don't see any mail for you here. Sorry.\n\r"
                                "\n\rPress any key..." +
                                kAlley),
              std::string::npos);
    EXPECT_EQ(a.me().money, 100.0f + c.pays);
  }
}

// Leaving at the ticket prompt and again at the wait prompt both return to the alley, costing no
// time and leaving the award waiting; the x at the first prompt is ignored and not redrawn, giving
// the count of 2.
TEST(PostOffice, LeavingBeforeTheWaitCostsNothing) {
  common::player p = with_money(100.0f);
  p.handouts = {169, 0, 0, 0};
  Alley a(p);
  const Result out = a.visit("AxLATxL");
  EXPECT_EQ(count(out.screen, "Would you like to take a number or leave? (t/l) >"), 2);
  EXPECT_EQ(count(out.screen, "to stick around and wait, or leave? (w/l) >" + kAlley), 1);
  EXPECT_EQ(a.me(), p);
}

// $5000 is over the cash limit, so this application is denied: only the olimit flag is added and
// the waiting $269 stays.
TEST(Welfare, ADenialKeepsAWaitingAward) {
  common::player p = with_money(5000.0f);
  p.handouts = {269, 0, 0, 0};
  Alley a(p);
  play(a.dir, kToMenu + form("Bob", "", "0", 'n') + "Qyx");
  EXPECT_EQ(a.me().handouts, (common::welfare{269, 0, 0, 1}));
  // A new approval replaces the waiting award with a fresh one.
  common::player poorer = a.me();
  poorer.money = 10.0f;
  a.dir.set_player(1, poorer);
  play(a.dir, kToMenu + form("Bob", "", "0", 'n') + "Qyx");
  EXPECT_EQ(a.me().handouts, (common::welfare{169, 0, 0, 0}));
}

}  // namespace
}  // namespace e2e
