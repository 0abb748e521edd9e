// The whorehouse: its menu, converting whores, sabotage, the bar and the
// hooker.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

const std::string kMenu =
    "Welcome to the Heavenly Hostess House of Ill Repute.\n\r\n\rYou can...\n\r"
    "[A] Convert Whores to your religion\n\r[B] Sabotage another evangelist\n\r"
    "[C] Buy a drink\n\r[D] Go to the Restroom\n\r[E] Slip out the back door\n\r"
    "[F] Masturbate\n\r[G] Talk to a Hooker\n\r[X] Exit whorehouse\n\r\n\rWhat'll it be? >";

// Twelve seeds spread over the sixteen bits a visit's seed has, so that the
// first draws of the visits cover their whole range.
std::vector<unsigned> spread_seeds() {
  std::vector<unsigned> seeds;
  for (unsigned k = 0; k < 12; ++k) seeds.push_back(1 + 3001 * k);
  return seeds;
}

// One caller "Bob" in slot 1 with the given record; enters the whorehouse,
// plays the keys there, and quits the game from the main menu.
struct House {
  GameDir dir;
  explicit House(const common::player& p) { dir.add_caller(1, "Bob", p); }
  Result visit(const std::string& keys, unsigned seed = 1) {
    return play(dir, kToMenu + "I" + keys + "Qyx", seed);
  }
  common::player me() const { return dir.player(1); }
};

TEST(Whorehouse, MenuIgnoresOtherKeysAndLeavesWithX) {
  common::player p = evangelist("Bob");
  House h(p);
  const Result r = h.visit("z1X");
  EXPECT_EQ(count(r.screen, kMenu), 3);
  EXPECT_NE(r.screen.find(kMenu + "\f\r\n"), std::string::npos);
  EXPECT_NE(r.screen.find("You haven't even held a church service."), std::string::npos);
  EXPECT_EQ(h.me(), p);
}

TEST(Whorehouse, ClosedWithFifteenMinutesOrLess) {
  common::player p = evangelist("Bob");
  p.plytime = 15;
  House h(p);
  const Result r = h.visit("X");
  EXPECT_EQ(count(r.screen, "Heavenly Hostess"), 0);
  p.plytime = 16;
  h.dir.set_player(1, p);
  EXPECT_EQ(count(h.visit("X").screen, "Heavenly Hostess"), 1);
}

TEST(Whorehouse, CaughtInTheDarkCornerAndThrownOutCostsNothing) {
  common::player p = evangelist("Bob");
  House h(p);
  const Result r = h.visit("FxxxX");
  EXPECT_NE(
      r.screen.find("Ahh...yes. This seems like a good place to have sex in the\n\r"
                    "evangelical way. You are sure that no one will notice. You\n\r"
                    "have a seat in a dark corner and quietly begin to...\n\r\n\r"
                    "Press any key to begin beating off...\n\rAaahhhhh....\n\r\n\r"
                    "Ooohhh!...\n\r\n\rYOU'VE BEEN CAUGHT!!!!\n\r\n\r"
                    "Press any key to see what happens to you...\f\r\n"
                    "A hooker has seen what you were doing. She shouts, \"Bruno!!!\n\r"
                    "We've got another 'Darev' in here! Toss him out the back!\"\n\r"
                    "\n\rBruno does just that...\n\r\n\rPress any key to get booted outta here..."),
      std::string::npos);
  EXPECT_EQ(h.me(), p);
}

// The first draw of these seeds, out of 100: 1 (Guido kills), 44 (the whores
// are converted), 72 (Guido misses).
constexpr unsigned kGuidoKills = 1;
constexpr unsigned kConverted = 6003;
constexpr unsigned kGuidoMisses = 3002;

TEST(Convert, TheCowardLeavesWithNothingSpent) {
  common::player p = evangelist("Bob");
  House h(p);
  const Result r = h.visit("Aq7nxX");
  EXPECT_NE(
      r.screen.find(
          "You swagger into the Bashful Bandit whorehouse...ready to preach.\n\r"
          "You look around and see ten whores in lingerie and off in the corner\n\r"
          "you see Guido their pimp.  Guido scowls at you.\n\r"
          "You know you have nothing to fear preaching at the Bashful Bandit\n\r"
          "because GAWD is on your side.\n\r\n\rYet, you do feel a little bit of fear.....\n\r\n\r"
          "Continue to preach?  <Y/N>\n\r\n\rCOWARD!!!\n\r\n\r\n\rPress any key to wimp outta "
          "here."),
      std::string::npos);
  EXPECT_EQ(h.me(), p);
}

TEST(Convert, TenWhoresAsFarAsTheSeatsLeftAllow) {
  struct church_case {
    int church, choir, congsize, rightlvl;
    int members, right_after;
  };
  const church_case cases[] = {
      {5, 10, 0, 0, 10, 100},      // room for all ten
      {3, 10, 16, 950, 20, 1000},  // four seats left; righteousness capped
      {2, 5, 20, 0, 15, 100},      // already over the seats: down to them
      {1, 12, 0, -50, 0, 50},      // a choir larger than the church leaves no seat
      {0, 0, 0, 990, 0, 1000},     // no church, no members
  };
  for (const church_case& c : cases) {
    common::player p = evangelist("Bob");
    p.church = static_cast<int16_t>(c.church);
    p.choir = static_cast<int16_t>(c.choir);
    p.congsize = static_cast<int16_t>(c.congsize);
    p.rightlvl = static_cast<int16_t>(c.rightlvl);
    House h(p);
    const Result r = h.visit("AyxX", kConverted);
    const std::string no_church = c.church == 0 ? "Too bad you don't have a church...you don't "
                                                  "have any \n\rplace for the whores!\n\r\n\r"
                                                : "";
    EXPECT_NE(r.screen.find("PRAISE THE LORD!\n\r\n\r    You just converted 10 whores to your "
                            "congregation!\n\rThat is assuming, of course, that you have room for "
                            "them.\n\rYou look at Guido and notice he has tears in his eyes.\n\r"
                            "The sun breaks through the clouds and you feel the glory\n\r"
                            "of God upon you.\n\r\n\r" +
                            no_church +
                            "Your righteousness level goes up 100 points.\n\r\n\r"
                            "Press any key to continue ....."),
              std::string::npos)
        << c.church;
    common::player expected = p;
    expected.congsize = static_cast<int16_t>(c.members);
    expected.rightlvl = static_cast<int16_t>(c.right_after);
    expected.plytime = 925;
    EXPECT_EQ(h.me(), expected) << c.church;
  }
}

TEST(Convert, GuidoMissesAndTheAfternoonIsGone) {
  common::player p = evangelist("Bob");
  p.church = 4;
  p.congsize = 7;
  House h(p);
  const Result r = h.visit("AyxX", kGuidoMisses);
  EXPECT_NE(r.screen.find("Guido just opened a violin case and pulled out a sub machine gun.\n\r"
                          "He points the weapon at you and pulls the trigger.\n\rYou hear....\n\r"
                          "RAT TAT TAT RAT TAT TAT.....\n\r"
                          "You run for your life.....bullets are whizzing by your ears!\n\r"
                          "You manage to escape...but your mission failed.\n\r"
                          "Oh, well. You can always try again later.\n\r\n\r"
                          "Press any key to continue......"),
            std::string::npos);
  common::player expected = p;
  expected.plytime = 910;
  EXPECT_EQ(h.me(), expected);
}

TEST(Convert, DeathTakesChurchAndPossessionsAndEndsTheDay) {
  common::player p = evangelist("Bob");
  p.name.set("reserved");
  p.churchnam.set("Holy Roller");
  p.street = 44;
  p.church = 40;
  p.congsize = 200;
  p.choir = 30;
  p.checks = 3;
  p.radtime = 5;
  p.tvtime = 2;
  p.wardrobe = 8;
  p.scandal = 4;
  p.handouts = {2500, 1, 1, 1};
  p.money = 999999.0f;
  p.rightlvl = -700;
  p.svcfact = 9;
  p.drunk = 2;
  p.inv = 1;
  p.inventory = 1;
  House h(p);
  const Result r = h.visit("Ayx", kGuidoKills);
  EXPECT_NE(
      r.screen.find("Guido just opened a violin case and pulled out a sub machine gun.\n\r"
                    "He points the weapon at you and pulls the trigger.\n\r\n\rYou hear....\n\r"
                    "RAT TAT TAT RAT TAT TAT.....\n\r"
                    "You open your eyes and see a white tunnel...you feel yourself\n\r"
                    "being pulled towards it.  You feel peaceful.\n\rSuddenly you hear a booming "
                    "voice....\n\r"
                    "The voice says, \"YOU IDIOT!...EVERYONE KNOWS YOU CAN'T PREACH\n\r"
                    "AT THE BASHFUL BANDIT AND LIVE.  I OUGHT TO SEND YOU TO HELL\n\r"
                    "FOR BEING SO STUPID.\"  The voice pauses.....\"NAH\", it says, \"\n\r"
                    "I'LL JUST SEND YOU BACK TO EARTH.  YOU'LL HAVE TO START ALL\n\r"
                    "OVER AGAIN TOMORROW.  YOU'VE LOST YOUR CHURCH AND ALL OF YOUR\n\r"
                    "EARTHLY POSSESSIONS.  I WILL LEND YOU SOME MONEY TO START.  NEXT\n\r"
                    "TIME DON'T BE SO STUPID!\n\r\n\r"
                    "The voice fades...the tunnel fades...you're alive!\n\r"
                    "Too bad you're out of time.....see ya tomorrow!\n\r"
                    "\n\rPress any key to continue...."),
      std::string::npos);
  // Straight to the day's end: no time is left.
  EXPECT_EQ(count(r.screen, "Heavenly Hostess"), 1);
  EXPECT_NE(r.screen.find("Your time is up for today."), std::string::npos);
  common::player expected = p;
  expected.money = 15000.0f;
  expected.street = 1;
  expected.church = 0;
  expected.congsize = 0;
  expected.radtime = 0;
  expected.tvtime = 0;
  expected.wardrobe = 0;
  expected.scandal = 0;
  expected.choir = 0;
  expected.rightlvl = 0;
  expected.plytime = 0;
  expected.svcfact = 0;
  expected.churchnam.set("");
  EXPECT_EQ(h.me(), expected);
}

TEST(Bar, EveryDrinkServedWithExactlyItsPriceAndRefusedForACentLess) {
  for (int d = 1; d <= 10; ++d) {
    const float price = static_cast<float>(5 * d);
    const std::string order = "C" + std::to_string(d) + "\r";
    common::player p = evangelist("Bob");
    p.money = price - 0.01f;
    p.drunk = 4;
    House h(p);
    const Result refused = h.visit(order + "xX");
    EXPECT_NE(
        refused.screen.find("Sorry Bubba, You'll have to die of thirst. You can't afford this!"
                            "\n\r\n\rPress any key to continue...."),
        std::string::npos)
        << d;
    EXPECT_EQ(h.me(), p) << d;

    p.money = price;
    h.dir.set_player(1, p);
    const Result served = h.visit(order + "nxX");
    EXPECT_EQ(count(served.screen, "die of thirst"), 0) << d;
    const common::player after = h.me();
    EXPECT_EQ(after.money, 0.0f) << d;
    const int minutes = d == 1 ? 5 : d == 10 ? 5 : 20;
    EXPECT_EQ(after.plytime, 1000 - minutes) << d;
    if (d >= 2 && d <= 9) {
      EXPECT_EQ(after.drunk, 5) << d;
      EXPECT_LE(after.rightlvl, 0) << d;
      EXPECT_GT(after.rightlvl, -(d / 2)) << d;
    }
  }
}

TEST(Bar, MenuAsksAgainOutsideItsNumbersAndZeroLeaves) {
  common::player p = evangelist("Bob");
  House h(p);
  const Result r = h.visit("C11\r99\r0\rX");
  EXPECT_NE(
      r.screen.find("Welcome to the Grin -n- Bare it Bar......\n\r\n\r"
                    "You can buy the following drinks\n\r0.   Leave Bar\n\r1.   Water  $5\n\r"),
      std::string::npos);
  EXPECT_NE(r.screen.find("9.   Martini...Shaken...not stirred $45\n\r10.  Coffee $50\n\r\n\r"
                          "Please choose a drink or 0 to exit bar. >11"
                          "\n\rWhat menu are you ordering from? Try again >99"
                          "\n\rWhat menu are you ordering from? Try again >0"),
            std::string::npos);
  EXPECT_EQ(count(r.screen, "Heavenly Hostess"), 2);
  EXPECT_EQ(h.me(), p);
}

TEST(Bar, LiquorCostsRighteousnessByItsPriceButNeverBelowTheBound) {
  // Drink d takes 0..d/2-1 points: a Screwdriver none, a Martini up to 3.
  for (int d : {2, 3, 9}) {
    std::set<int> losses;
    for (unsigned seed : spread_seeds()) {
      common::player p = evangelist("Bob");
      p.rightlvl = 100;
      House h(p);
      const Result r = h.visit("C" + std::to_string(d) + "\rxX", seed);
      EXPECT_NE(
          r.screen.find("You snicker to yourself as you take a drink of the devil's brew.\n\r"
                        "You know no one will recognize you.\n\r"
                        "You start to feel a little different.......\n\r"
                        "You shrug off the feeling as there seems to be no IMMEDIATE effect.\n\r"
                        "\n\rPlease press a key to continue"),
          std::string::npos);
      losses.insert(100 - h.me().rightlvl);
    }
    EXPECT_EQ(*losses.begin(), 0) << d;
    EXPECT_EQ(*losses.rbegin(), std::max(d / 2 - 1, 0)) << d;
  }
  common::player p = evangelist("Bob");
  p.rightlvl = -1000;
  for (unsigned seed : spread_seeds()) {
    House h(p);
    h.visit("C9\rxX", seed);
    EXPECT_EQ(h.me().rightlvl, -1000);
  }
}

TEST(Bar, CoffeeSobersUpButNotBelowZero) {
  std::set<int> left;
  for (unsigned seed : spread_seeds()) {
    common::player p = evangelist("Bob");
    p.drunk = 3;
    p.money = 50.0f;
    House h(p);
    const Result r = h.visit("C10\rxX", seed);
    EXPECT_NE(
        r.screen.find("You sit down to have a hot cup of coffee.\n\r"
                      "You wonder what the hell you're doing in a whorehouse.\n\r"
                      "As you drink the coffee, you start to feel different.\n\r"
                      "Whatever is different seems to not have any IMMEDIATE effect on you.\n\r"
                      "You drink the last few drops in your cup. You stand up and leave.\n\r\n\r"
                      "Please press a key to continue....."),
        std::string::npos);
    left.insert(h.me().drunk);
    EXPECT_EQ(h.me().money, 0.0f);
    EXPECT_EQ(h.me().plytime, 995);
  }
  EXPECT_EQ(*left.begin(), 0);
  EXPECT_LE(*left.rbegin(), 3);
  EXPECT_GT(left.size(), 1u);
}

TEST(Bar, WaterPlainOrBlessed) {
  common::player p = evangelist("Bob");
  p.rightlvl = 990;
  House plain(p);
  const Result r = plain.visit("C1\rnxX");
  EXPECT_NE(r.screen.find("The Bartender brings you a nice cool glass of water\n\r"
                          "Would you like to bless the water before you drink it? (y/n) >"
                          "\n\rAhhh....that hit the spot. You suddenly feel the urge to preach."
                          "\n\r\n\rPlease press any key to continue...."),
            std::string::npos);
  common::player expected = p;
  expected.money -= 5.0f;
  expected.plytime = 995;
  EXPECT_EQ(plain.me(), expected);

  // Blessed: +5 and 5 minutes, or a sunbeam for +40 and 10 minutes; never
  // above 1000.
  std::set<int> minutes;
  for (unsigned seed : spread_seeds()) {
    House h(p);
    const Result b = h.visit("C1\ryxX", seed);
    const common::player after = h.me();
    minutes.insert(1000 - after.plytime);
    if (after.plytime == 995) {
      EXPECT_NE(b.screen.find("Blessing the water didn't do much good.\n\r"
                              "You do feel a little more righteous..and your thirst is gone.\n\r"
                              "\n\r\n\rPlease press any key to continue...."),
                std::string::npos);
      EXPECT_EQ(after.rightlvl, 995);
    } else {
      EXPECT_EQ(after.plytime, 990);
      EXPECT_NE(b.screen.find("You look outside the window and notice the clouds open up.\n\r"
                              "Then sun beams in and focuses right on you.\n\r"
                              "You suddenly feel very righteous and decide you need to\n\r"
                              "convert some whores to your religion.\n\r"
                              "Determined...you get up to do just that.\n\r"
                              "\n\rPress any key to continue....."),
                std::string::npos);
      EXPECT_EQ(after.rightlvl, 1000);
    }
    EXPECT_EQ(after.money, 34995.0f);
  }
  EXPECT_EQ(minutes, (std::set<int>{5, 10}));
}

TEST(Whorehouse, BackInTheMainMenuOnceFifteenMinutesOrLessAreLeft) {
  common::player p = evangelist("Bob");
  p.plytime = 35;
  House h(p);
  const Result r = h.visit("C2\rx");
  EXPECT_EQ(count(r.screen, "Heavenly Hostess"), 1);
  EXPECT_NE(r.screen.find("0:15 remaining..."), std::string::npos);
  EXPECT_EQ(h.me().plytime, 15);
}

// An attacker "Sneaky Pete" in slot 1 (the caller) and a victim "Victor" in
// slot 2 who is not playing.
struct Rivals {
  GameDir dir;
  Rivals(const common::player& attacker, const common::player& victim) {
    dir.add_caller(1, "Pete", attacker);
    dir.add_player(2, "Vic", victim);
  }
  Result visit(const std::string& keys, unsigned seed) {
    return play(dir, kToMenu + "I" + keys + "Qyx", seed);
  }
};

// What the first draw of a visit with these seeds brings: a scandal for
// every whore but Candi; the vice squad for every whore but Diva; a scandal
// even for Candi.
constexpr unsigned kScandalSeed = 3002;
constexpr unsigned kViceSquadSeed = 1;
constexpr unsigned kCandiSeed = 86;

const std::string kTail = " sabotaged you. Check your stats for losses.";

TEST(Sabotage, DivaRuinsAPoorVictimWithinBoundsAndTheHeadlineShowsNominalLosses) {
  common::player victim = evangelist("Victor");
  victim.church = 3;
  victim.congsize = 4;
  victim.money = 3000.0f;
  victim.scandal = 20;
  victim.rightlvl = -950;
  Rivals r(evangelist("Sneaky Pete"), victim);
  const Result res = r.visit("B1\r3\r2\r10\rxX", kScandalSeed);
  EXPECT_NE(res.screen.find("Which player would you like to sabotage?\n\r\n\r2) Victor\n\r\n\r>1"
                            "Which player? >3\n\rWhich player? >2\n\r"),
            std::string::npos);
  EXPECT_NE(res.screen.find(
                "Choose a Whore to do your dirty work\n\r\n\r"
                "0.   WHAT????  I can't afford these whores!\n\r1.   Candi                $1500\n\r"
                "2.   Sugar                $2500\n\r3.   Buffy                $3500\n\r"
                "4.   B.J.                 $4500\n\r5.   Leather              $5500\n\r"
                "6.   Sody                 $6500\n\r7.   Missy                $7500\n\r"
                "8.   Oral Annie           $8500\n\r9.   Frenchie             $9500\n\r"
                "10.  Diva                 $10500\n\r\n\r>10\n\r\n\r"),
            std::string::npos);
  EXPECT_NE(res.screen.find("Oh, man.  What a scandal!!!  Headline news!!\n\r\n\r"
                            "Victor was caught in a hotel room with a local \n\rprostitute!\n\r\n\r"
                            "10 members have left his congregation.\n\r\n\r"
                            "It's known he has lost at least $10000\n\r\n\rPress any key....."),
            std::string::npos);
  const common::player v = r.dir.player(2);
  EXPECT_EQ(v.congsize, 0);
  EXPECT_EQ(v.money, 0.0f);
  EXPECT_EQ(v.scandal, 25);
  EXPECT_EQ(v.rightlvl, -1000);
  common::player untouched = victim;
  untouched.congsize = v.congsize;
  untouched.money = v.money;
  untouched.scandal = v.scandal;
  untouched.rightlvl = v.rightlvl;
  EXPECT_EQ(v, untouched);
  const common::player a = r.dir.player(1);
  EXPECT_EQ(a.money, 35000.0f - 10500.0f);
  EXPECT_EQ(a.plytime, 985);
  EXPECT_EQ(a.rightlvl, 0);
  EXPECT_EQ(r.dir.recipients()[0], 2);
  EXPECT_EQ(r.dir.message_text(0), "Sneaky Pete" + kTail);
}

TEST(Sabotage, ScandalLossesByWhoreAndTheViceSquad) {
  struct hiring {
    int w;
    unsigned seed;
    bool caught;
  };
  const hiring cases[] = {{1, kScandalSeed, true},
                          {2, kViceSquadSeed, true},
                          {2, kScandalSeed, false},
                          {5, kScandalSeed, false}};
  for (const hiring& c : cases) {
    common::player victim = evangelist("Victor");
    victim.church = 10;
    victim.congsize = 50;
    victim.scandal = 1;
    victim.rightlvl = 300;
    common::player attacker = evangelist("Sneaky Pete");
    attacker.rightlvl = -999;
    Rivals r(attacker, victim);
    const Result res = r.visit("B2\r" + std::to_string(c.w) + "\rxX", c.seed);
    const common::player a = r.dir.player(1);
    EXPECT_EQ(a.money, 35000.0f - static_cast<float>(1000 * c.w + 500)) << c.w;
    EXPECT_EQ(a.plytime, 985) << c.w;
    if (c.caught) {
      EXPECT_NE(res.screen.find("Sorry, the whore you hired got nabbed by the vice squad.\n\r"
                                "No effect to other player\n\r\n\r\n\rPress any key....."),
                std::string::npos)
          << c.w;
      EXPECT_EQ(a.rightlvl, -1000) << c.w;
      EXPECT_EQ(r.dir.player(2), victim) << c.w;
      EXPECT_EQ(r.dir.recipients()[0], 0) << c.w;
    } else {
      EXPECT_EQ(a.rightlvl, -999) << c.w;
      const common::player v = r.dir.player(2);
      EXPECT_EQ(v.congsize, 50 - c.w) << c.w;
      EXPECT_EQ(v.money, 35000.0f - static_cast<float>(1000 * c.w)) << c.w;
      EXPECT_EQ(v.scandal, 1 + c.w) << c.w;
      EXPECT_EQ(v.rightlvl, 300 - 10 * c.w) << c.w;
      EXPECT_EQ(r.dir.recipients()[0], 2) << c.w;
    }
  }
}

TEST(Sabotage, RefusalsCostNothing) {
  // Whores above 10 are asked again; 0 leaves; too little money for Candi.
  const std::pair<float, std::string> cases[] = {
      {35000.0f, "B2\r11\r99\r0\rxX"},
      {1499.99f, "B2\r1\rxX"},
  };
  for (const auto& [money, keys] : cases) {
    common::player attacker = evangelist("Sneaky Pete");
    attacker.money = money;
    const common::player victim = evangelist("Victor");
    Rivals r(attacker, victim);
    const Result res = r.visit(keys, kScandalSeed);
    EXPECT_EQ(r.dir.player(1), attacker) << keys;
    EXPECT_EQ(r.dir.player(2), victim) << keys;
    EXPECT_EQ(r.dir.recipients()[0], 0) << keys;
    if (money < 1500.0f)
      EXPECT_NE(
          res.screen.find(">1\n\r\n\rYou don't have enough Money!\n\r\n\r\n\rPress any key....."),
          std::string::npos);
    else
      EXPECT_NE(res.screen.find(">11\n\r\n\r\n\rWhat?  Are you stupid?  There are only 10 whores.  "
                                "Choose again!\n\r>99\n\rWhat?  Are you stupid?  There are only 10 "
                                "whores.  Choose again!\n\r>0\n\rPress any key....."),
                std::string::npos);
  }
}

TEST(Sabotage, CandiForExactlyHerPriceAndALongHandleShortenedInTheMessage) {
  common::player attacker = evangelist("Bartholomew Fitzgerald Worthington");  // 34 characters
  attacker.money = 1500.0f;
  Rivals r(attacker, evangelist("Victor"));
  r.visit("B2\r1\rxX", kCandiSeed);
  EXPECT_EQ(r.dir.player(1).money, 0.0f);
  const std::string text = r.dir.message_text(0);
  EXPECT_EQ(text, "Bartholomew Fitzgerald Worthin" + kTail);
  EXPECT_EQ(text.size(), 74u);
}

TEST(Sabotage, AloneThereIsNobodyToSabotage) {
  common::player p = evangelist("Bob");
  House h(p);
  const Result r = h.visit("BxX");
  EXPECT_NE(r.screen.find("Which player would you like to sabotage?\n\r"
                          "There are no other evangelists in this game!\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(h.me(), p);
}

// The victim plays on node 2 while node 1 sabotages him: the scandal's
// losses survive what his own door writes afterwards.
TEST(Sabotage, VictimPlayingOnAnotherNodeKeepsHisLosses) {
  GameDir dir;
  dir.add_player(1, "Pete", evangelist("Sneaky Pete"));
  common::player victim = evangelist("Victor");
  victim.church = 5;
  victim.congsize = 30;
  victim.money = 20000.0f;
  dir.add_player(2, "Vic", victim);

  Door vic(dir, {"/D" + dir.node(2, "Vic")});
  vic.type(kToMenu + "IC1\r");
  ASSERT_TRUE(vic.wait_for("Would you like to bless the water before you drink it? (y/n) >"));

  Door pete(dir, {"/D" + dir.node(1, "Pete")}, kScandalSeed);
  pete.type(kToMenu + "IB2\r10\r");
  ASSERT_TRUE(pete.wait_for("It's known he has lost at least $10000"));
  pete.type("xXQyx");
  EXPECT_EQ(pete.finish().status, 0);

  vic.type("n");
  ASSERT_TRUE(vic.wait_for("Please press any key to continue...."));
  vic.type("xXQyx");
  EXPECT_EQ(vic.finish().status, 0);

  const common::player v = dir.player(2);
  EXPECT_EQ(v.money, 20000.0f - 5.0f - 10000.0f);
  EXPECT_EQ(v.congsize, 20);
  EXPECT_EQ(v.scandal, 10);
  EXPECT_EQ(v.rightlvl, -100);
  EXPECT_EQ(v.plytime, 995);
}

TEST(Hooker, TheSumOfferedDecidesWhatHappens) {
  struct offer {
    std::string keys;
    float paid;
    int minutes, points;
    const char* text;
  };
  const offer cases[] = {
      {"\r", 0.0f, 0, 0,
       "The hooker shouts, \"Hey, Bruno, we got a freeloader here!\n\rHe just offered me 0 bucks! "
       "Toss him out the back!\n\r\n\rPress any key to get tossed out..."},
      {"20\r", 0.0f, 0, 0, "He just offered me 20 bucks! Toss him out the back!"},
      {"21\ra", 21.0f, 5, 0, "The hooker replies:\n\r\n\rI used to know a preacher"},
      {"75\rk", 75.0f, 5, 0, "The hooker replies:\n\r\n\rIf you need condoms"},
      {"76\r", 76.0f, 30, 10,
       "Oooooh, Baby! I'm gonna treat you real nice!\n\r\n\rThe hooker takes you upstairs and "
       "does just that. You\n\rdidn't gain any useful information, but you sure did\n\rhave "
       "fun!\n\r"
       "\n\rPress any key..."},
      {"99\r", 99.0f, 30, 10, "Oooooh, Baby!"},
  };
  for (const offer& c : cases) {
    common::player p = evangelist("Bob");
    p.money = 100.0f;
    p.rightlvl = 50;
    House h(p);
    const Result r = h.visit("G" + c.keys + "xX");
    EXPECT_NE(r.screen.find("You walk up to a hooker and ask if you can talk to her. She\n\r"
                            "replies, \"Sure, but my time costs money.\"\n\r\n\r"
                            "How much will you give-vuh? (dollars) >"),
              std::string::npos);
    EXPECT_NE(r.screen.find(c.text), std::string::npos) << c.keys;
    common::player expected = p;
    expected.money -= c.paid;
    expected.plytime = static_cast<int16_t>(1000 - c.minutes);
    expected.rightlvl = static_cast<int16_t>(50 - c.points);
    EXPECT_EQ(h.me(), expected) << c.keys;
  }
}

TEST(Hooker, UpstairsNeverTakesTimeOrRighteousnessPastTheirBounds) {
  common::player p = evangelist("Bob");
  p.plytime = 20;
  p.rightlvl = -995;
  House h(p);
  const Result r = h.visit("G80\rx");
  const common::player after = h.me();
  EXPECT_EQ(after.plytime, 0);
  EXPECT_EQ(after.rightlvl, -1000);
  EXPECT_EQ(after.money, 35000.0f - 80.0f);
  EXPECT_NE(r.screen.find("Drive carefully on your way back to reality."), std::string::npos);
}

TEST(Hooker, BrokeUnderAHundredDollars) {
  common::player p = evangelist("Bob");
  p.money = 99.99f;
  House h(p);
  const Result r = h.visit("GX");
  EXPECT_NE(r.screen.find("replies, \"Sure, but my time costs money.\"\n\r\n\r"
                          "You fumble around in your pockets (some longer than others) and\n\r"
                          "discover that you are just about broke. Bruno eyes you suspiciously.\n\r"
                          "The hooker tells you, \"Better go apply for welfare. Oh, and leave\n\r"
                          "by the back door, will you?\"\n\r\f\r\n" +
                          kMenu),
            std::string::npos);
  EXPECT_EQ(count(r.screen, "How much will you give-vuh?"), 0);
  EXPECT_EQ(h.me(), p);
}

TEST(Hooker, EveryQuestionHasItsAnswerAndOtherKeysWasteTheMoney) {
  struct answer {
    char key;
    const char* first;
    int lines;
  };
  const answer cases[] = {
      {'A', "I used to know a preacher who liked to fool around with choirboys.\n\r", 5},
      {'B', "I wouldn't hang around in that alley if I were you. That's where\n\r", 5},
      {'C', "Oh, you can't trust the clock on the wall. Think of time remaining\n\r", 7},
      {'D', "Some preachers are good, some are evil. God judges them by their\n\r", 8},
      {'E', "Welfare? Harumph! You don't see me applying for it. I have a\n\r", 6},
      {'F', "Every now and then some clown comes in here and starts preaching.\n\r", 10},
      {'G', "Some rather conservative people think that liquor is the Devil's\n\r", 4},
      {'H', "I don't really know that much about water. I never drink it, but\n\r", 6},
      {'I',
       "<blush> I'm not into that at all, but I think Cindy is. She'll be\n\rhere tomorrow.\n\r",
       2},
      {'j', "Yeccch! I shouldn't even be talking about this, but there was this\n\r", 7},
      {'K',
       "If you need condoms, there is a machine in the restroom. I don't\n\r"
       "know how much longer it will be there, though. Somebody keeps\n\r"
       "breaking into it and stealing all of the money.\n\r",
       3},
      {'L', "Oh, I'm sorry about that. Somebody is always writing graffiti on\n\r", 4},
      {'Z', "I'm sorry, could you ask me that again? \n\r", 1},
  };
  const std::string heading = "The hooker replies:\n\r\n\r";
  for (const answer& c : cases) {
    common::player p = evangelist("Bob");
    House h(p);
    const Result r = h.visit(std::string("G50\r") + c.key + "xX");
    EXPECT_NE(r.screen.find("What would you like to ask the hooker about?\n\r\n\r"
                            "(A) Diddling choirboys\n\r(B) The Alley behind the Whorehouse\n\r"
                            "(C) Time Remaining\n\r(D) Righteousness Level\n\r(E) Welfare\n\r"
                            "(F) Converting Whores to Your Religion\n\r"
                            "(G) The Evils of Consuming Alcohol-luh!\n\r"
                            "(H) Health Benefits of Drinking Water\n\r(I) The Back Door\n\r"
                            "(J) Autoeroticism\n\r(K) Condoms\n\r(L) Graffiti\n\r\n\r>"),
              std::string::npos);
    const std::size_t at = r.screen.find(heading);
    ASSERT_NE(at, std::string::npos) << c.key;
    const std::size_t end = r.screen.find("Press any key...", at);
    const std::string reply = r.screen.substr(at + heading.size(), end - at - heading.size());
    EXPECT_EQ(reply.rfind(c.first, 0), 0u) << c.key;
    EXPECT_EQ(count(reply, "\n\r"), c.lines + 1) << c.key;
    EXPECT_EQ(reply.substr(reply.size() - 4), "\n\r\n\r") << c.key;
    EXPECT_EQ(h.me().money, 35000.0f - 50.0f) << c.key;
  }
}

// The money is taken from the record as it is when he pays: if another node
// took it meanwhile, he is sent away broke and pays nothing.
TEST(Hooker, MoneyGoneWhileHeNamesHisSum) {
  common::player p = evangelist("Bob");
  House h(p);
  Door door(h.dir, {"/D."});
  door.type(kToMenu + "IG");
  ASSERT_TRUE(door.wait_for("How much will you give-vuh? (dollars) >"));
  common::player robbed = h.me();
  robbed.money = 50.0f;
  h.dir.set_player(1, robbed);
  door.type("60\r");
  ASSERT_TRUE(door.wait_for("60\n\rYou fumble around in your pockets"));
  door.type("XQyx");
  EXPECT_EQ(door.finish().status, 0);
  EXPECT_EQ(h.me(), robbed);
}

}  // namespace
}  // namespace e2e
