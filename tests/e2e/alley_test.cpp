// The dark alley behind the whorehouse: the crack house, the money shop and
// the post office; and the welfare form from the main menu.

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

const std::string kAlley =
    "\fThe Dark Alley\n\r\n\r"
    "This does not look like a safe place to be. There are some\n\r"
    "doors here. Be careful which one you try.\n\r\n\r"
    "[A] See what's behind the red door\n\r[B] See what's behind the green door\n\r"
    "[C] See what's behind the black door\n\r[D] See what's behind the white door\n\r\n\r>";

// The keys from the main menu into the alley, and from the alley out of the
// game.
const std::string kToAlley = kToMenu + "IE";
const std::string kOut = "BXQyx";

// One caller "Bob" in slot 1 with the given record.
struct Alley {
  GameDir dir;
  explicit Alley(const common::player& p) { dir.add_caller(1, "Bob", p); }
  // Plays the keys in the alley, then leaves it and quits.
  Result visit(const std::string& keys, unsigned seed = 1) {
    return play(dir, kToAlley + keys + kOut, seed);
  }
  common::player me() const { return dir.player(1); }
};

common::player with_money(float money) {
  common::player p = evangelist("Bob");
  p.money = money;
  return p;
}

TEST(Alley, OtherKeysRedrawTheAlleyAndTheGreenDoorLeadsBack) {
  const common::player p = evangelist("Bob");
  Alley a(p);
  const Result out = a.visit("z7");
  EXPECT_EQ(count(out.screen, kAlley), 3);
  EXPECT_NE(out.screen.find(kAlley + "\fWelcome to the Heavenly Hostess"), std::string::npos);
  EXPECT_EQ(a.me(), p);
}

TEST(Alley, AGuestTossedOutOfTheWhorehouseLandsInTheAlley) {
  Alley a(evangelist("Bob"));
  const Result out = play(a.dir, kToMenu + "IFxxx" + kOut);
  EXPECT_NE(out.screen.find("Toss him out the back!"), std::string::npos);
  EXPECT_EQ(count(out.screen, kAlley), 1);
}

TEST(Alley, ShortOfTimeTheAlleyShowsNothing) {
  Alley a(evangelist("Bob"));
  Door door(a.dir, {"/D."});
  door.type(kToMenu + "I");
  ASSERT_TRUE(door.wait_for("What'll it be? >"));
  common::player p = a.me();
  p.plytime = 4;
  a.dir.set_player(1, p);
  door.type("E");
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  door.type("Qyx");
  EXPECT_EQ(count(door.finish().screen, "The Dark Alley"), 0);
}

TEST(CrackHouse, OneTimeInTenThePlayerIsShotAndLosesHisCash) {
  for (const float money : {0.0f, 1234.5f}) {
    common::player p = evangelist("100% Bob");
    p.money = money;
    p.rightlvl = 7;
    Alley a(p);
    const Result out = a.visit("Cx", seed_drawing(10, 9));
    EXPECT_NE(out.screen.find(
                  "\fOh, no! It looks like you have stumbled into a crack house!\n\r"
                  "\n\r        BANG!\fHELLO, 100% Bob, THIS IS GOD!\n\r\n\r"
                  "I send you to do my work on this earth, and what do I find?\n\r"
                  "Here you are lying dead on the floor of a crack house!\n\r"
                  "I should send you to hell for being so stupid, but that\n\r"
                  "would be too good for you. \n\r\n\r"
                  "Obviously you can't buy crack if you don't have money...\n\r\n\r"
                  "\n\r\n\rPress any key..." +
                  kAlley),
              std::string::npos)
        << money;
    p.money = 0.0f;
    EXPECT_EQ(a.me(), p);
  }
}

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
       "\fYou try to score some crack, but you don't have\n\rthe 500 bucks. The dealer tells "
       "you to come back\n\rwhen you have some real cash.\n\r\n\r\n\rPress any key..."},
      {"A", 500.50f, 0.50f, -50, 990,
       "\fYou score some crack. Are you sure this something\n\ra preacher should be doing?\n\r"
       "\n\r\n\rPress any key..."},
      {"B", 2.00f, 2.00f, 0, 0,
       "\fThe crack dealer is amused by your antics. He puts down\n\r"
       "the gun, picks up a baseball bat, and breaks both of your\n\r"
       "arms. You will have to find out tomorrow just how bad he\n\r"
       "messed you up, but you can bet that the hospital bill will\n\r"
       "be mighty expensive! \n\r\n\r\n\rPress any key..."},
      {"B", 100.00f, 50.00f, 0, 0, "be mighty expensive!"},
      {"C", 100.00f, 100.00f, 0, 1000,
       "\fYou turn around and run like hell. Bullets whiz past\n\r"
       "your ears! You got away this time, but maybe you had\n\r"
       "better stay away from crack houses from now on.\n\r\n\r\n\rPress any key..."},
  };
  for (const choice& c : cases) {
    Alley a(with_money(c.money));
    const Result out = a.visit("C" + c.keys + "x", seed_drawing(10, 0));
    EXPECT_NE(out.screen.find("crack house!\n\rA crack dealer points a gun at your head! What will "
                              "you do?\n\r\n\r[A] Try to buy some crack\n\r"
                              "[B] Attempt to reason with the guy\n\r[C] Run like HELL!!!\n\r\n\r>"
                              "\f"),
              std::string::npos)
        << c.keys << c.money;
    EXPECT_NE(out.screen.find(c.text), std::string::npos) << c.keys << c.money;
    EXPECT_EQ(a.me().money, c.after_money) << c.keys << c.money;
    EXPECT_EQ(a.me().rightlvl, c.after_rightlvl) << c.keys << c.money;
    EXPECT_EQ(a.me().plytime, c.after_plytime) << c.keys << c.money;
  }
}

TEST(CrackHouse, CrackBoughtWithSevenMinutesLeftEndsTheDay) {
  Alley a(with_money(1000.0f));
  Door door(a.dir, {"/D."}, seed_drawing(10, 0));
  door.type(kToMenu + "I");
  ASSERT_TRUE(door.wait_for("What'll it be? >"));
  common::player p = a.me();
  p.plytime = 7;
  a.dir.set_player(1, p);
  door.type("ECAx");
  ASSERT_TRUE(door.wait_for("Press a key to return to the BBS..."));
  door.type("x");
  EXPECT_EQ(count(door.finish().screen, "The Dark Alley"), 1);
  EXPECT_EQ(a.me().plytime, -3);
  EXPECT_EQ(a.me().money, 500.0f);
}

}  // namespace
}  // namespace e2e
