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
  EXPECT_NE(r.screen.find(kMenu + "\f"), std::string::npos);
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

TEST(Bar, EveryDrinkServedWithExactlyItsPriceAndRefusedForACentLess) {
  for (int d = 1; d <= 10; ++d) {
    const float price = static_cast<float>(5 * d);
    const std::string order = "C" + std::to_string(d) + "\r";
    common::player p = evangelist("Bob");
    p.money = price - 0.01f;
    p.drunk = 4;
    House h(p);
    const Result refused = h.visit(order + "xX");
    EXPECT_NE(refused.screen.find("Sorry Bubba, You'll have to die of thirst. You can't afford this!"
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
  EXPECT_NE(r.screen.find("Welcome to the Grin -n- Bare it Bar......\n\r\n\r"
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
      EXPECT_NE(r.screen.find("You snicker to yourself as you take a drink of the devil's brew.\n\r"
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
    EXPECT_NE(r.screen.find("You sit down to have a hot cup of coffee.\n\r"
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

}  // namespace
}  // namespace e2e
