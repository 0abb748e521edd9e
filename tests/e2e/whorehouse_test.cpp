// The whorehouse: its menu, converting whores, sabotage, the bar and the
// hooker.

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

const std::string kMenu =
    "Welcome to the Heavenly Hostess House of Ill Repute.\n\r\n\rYou can...\n\r"
    "[A] Convert Whores to your religion\n\r[B] Sabotage another evangelist\n\r"
    "[C] Buy a drink\n\r[D] Go to the Restroom\n\r[E] Slip out the back door\n\r"
    "[F] Masturbate\n\r[G] Talk to a Hooker\n\r[X] Exit whorehouse\n\r\n\rWhat'll it be? >";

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

}  // namespace
}  // namespace e2e
