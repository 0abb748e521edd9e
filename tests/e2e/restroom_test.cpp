// The restroom behind the whorehouse: the toilet, the graffiti walls and the
// condom machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

constexpr int kEntrySize = 160;

const std::string kMenu =
    "Welcome to the Filthy Restroom!\n\r\n\r"
    "The smell in this place is enough to gag a maggot!\n\r"
    "There is a condom machine on the wall.\n\r\n\r"
    "[A] Use the toilet\n\r[B] Clean the toilet\n\r[C] Pray to the toilet\n\r"
    "[D] Buy condoms\n\r[E] Break into the condom machine\n\r[F] Read graffiti\n\r"
    "[G] Write graffiti\n\r[H] Wash your hands\n\r[I] Scrub the walls\n\r[J] Masturbate\n\r"
    "[X] Get the HELL outta here!\n\r\n\r>";

// The keys from the main menu into the restroom, and from the restroom out
// of the game.
const std::string kToRestroom = kToMenu + "ID";
const std::string kOut = "XXQyx";

// One caller "Bob" in slot 1 with the given record.
struct Restroom {
  GameDir dir;
  explicit Restroom(const common::player& p) { dir.add_caller(1, "Bob", p); }
  // Plays the keys in the restroom, then leaves it and quits.
  Result visit(const std::string& keys, unsigned seed = 1) {
    return play(dir, kToRestroom + keys + kOut, seed);
  }
  common::player me() const { return dir.player(1); }

  void set_walls(const std::vector<std::string>& lines) const {
    std::vector<uint8_t> block(1600, 0);
    for (std::size_t k = 0; k < lines.size(); ++k)
      std::copy(lines[k].begin(), lines[k].end(), block.begin() + static_cast<long>(k * kEntrySize));
    dir.write_bytes("graph.dat", block);
  }
  // The texts of the entries, an empty string for an empty entry.
  std::vector<std::string> walls() const {
    const std::vector<uint8_t> block = dir.read_bytes("graph.dat");
    std::vector<std::string> lines;
    for (int k = 0; k < 10; ++k) {
      const char* entry = reinterpret_cast<const char*>(block.data() + k * kEntrySize);
      lines.emplace_back(entry, strnlen(entry, kEntrySize));
    }
    return lines;
  }
};

common::player with(int rightlvl, int plytime) {
  common::player p = evangelist("Bob");
  p.rightlvl = static_cast<int16_t>(rightlvl);
  p.plytime = static_cast<int16_t>(plytime);
  return p;
}

TEST(Restroom, MenuIgnoresOtherKeysAndLeavesWithX) {
  const common::player p = evangelist("Bob");
  Restroom r(p);
  const Result out = r.visit("z9");
  EXPECT_EQ(count(out.screen, kMenu), 3);
  EXPECT_NE(out.screen.find(kMenu + "\fWelcome to the Heavenly Hostess"), std::string::npos);
  EXPECT_EQ(r.me(), p);
}

TEST(Restroom, ToiletAndHandsMoveRighteousnessWithinBounds) {
  struct visit {
    const char* keys;
    int rightlvl, plytime;
    int after_rightlvl, after_plytime;
    const char* text;
  };
  const visit cases[] = {
      {"Axx", 10, 100, 7, 95,
       "\f\n\rYeechhh! For using this disgusting restroom, your righteousness\n\r"
       "level dropped 3 points. \n\r\n\rPress any key to flush...\n\r\n\r"
       "KO-WHOOOOOOOOOOOOOOOOOOOOOSSSSHHHHHH!\n\r\n\r"
       "I strongly suggest that you wash your hands now!\n\r\n\rPress any key..."},
      {"Axx", -999, 100, -1000, 95, "level dropped 3 points."},
      {"Hx", 999, 100, 1000, 95,
       "\f\n\rAaaaahh! So you listened to your mother after all. For\n\r"
       "practicing good hygiene, your righteousness level went up\n\r"
       "3 points.\n\r\n\rPress any key..."},
      {"AxxHx", 0, 100, 0, 90, "3 points."},
  };
  for (const visit& c : cases) {
    Restroom r(with(c.rightlvl, c.plytime));
    const Result out = r.visit(c.keys);
    EXPECT_NE(out.screen.find(c.text), std::string::npos) << c.keys << c.rightlvl;
    EXPECT_EQ(r.me().rightlvl, c.after_rightlvl) << c.keys << c.rightlvl;
    EXPECT_EQ(r.me().plytime, c.after_plytime) << c.keys << c.rightlvl;
  }
}

TEST(Restroom, ShortOfTimeTheRestroomShowsNothingOrSendsThePlayerBack) {
  Restroom r(with(0, 100));
  Door door(r.dir, {"/D."});
  door.type(kToMenu + "I");
  ASSERT_TRUE(door.wait_for("What'll it be? >"));
  r.dir.set_player(1, with(0, 4));  // the time ran short while he stood there
  door.type("D");
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  r.dir.set_player(1, with(0, 50));
  door.type("I");
  ASSERT_TRUE(door.wait_for("What'll it be? >"));
  r.dir.set_player(1, with(0, 7));
  door.type("DAxx");  // the toilet leaves 2 minutes: back without a menu
  ASSERT_TRUE(door.wait_for("Press a key to return to the BBS..."));
  door.type("x");
  const Result out = door.finish();
  EXPECT_EQ(count(out.screen, "Welcome to the Filthy Restroom!"), 1);
  EXPECT_NE(out.screen.find("wash your hands now!\n\r\n\rPress any key...\fYour time is up"),
            std::string::npos);
  EXPECT_EQ(r.me().plytime, 2);
}

TEST(Restroom, CleaningTheToiletChargesCompletedHoursAndRewardsFour) {
  const std::string hour = "SSSSSxzSSSSS";  // other keys neither count nor show
  struct clean {
    std::string keys;
    int plytime, after_plytime, after_rightlvl;
    const char* ending;
  };
  const clean cases[] = {
      {"B" + std::string("SSSQ") + "x", 500, 500, 0,
       "No doubt you have better things to do than scrub toilets.\n\r"},
      {"B" + hour + "y" + hour + "n" + "x", 500, 380, 0,
       "No doubt you have better things to do than scrub toilets.\n\r"},
      {"B" + hour + "y" + hour + "y" + hour + "y" + hour + "y" + "x", 500, 260, 100,
       "God is pleased with thy works! Thou art truly righteous!\n\r"},
      {"B" + hour + "y" + hour + "y" + hour + "y" + hour + "n" + "x", 500, 260, 0,
       "No doubt you have better things to do than scrub toilets.\n\r"},
      // No test of the time left: the day simply stops at 0.
      {"B" + hour + "y" + hour + "y" + hour + "y" + hour + "y" + "x", 100, 0, 100,
       "God is pleased with thy works! Thou art truly righteous!\n\r"},
  };
  for (const clean& c : cases) {
    Restroom r(with(0, c.plytime));
    const Result out = r.visit(c.keys);
    EXPECT_NE(out.screen.find(std::string("\f") + c.ending + "\n\r\n\rPress any key..."),
              std::string::npos)
        << c.keys;
    EXPECT_EQ(r.me().plytime, c.after_plytime) << c.keys;
    EXPECT_EQ(r.me().rightlvl, c.after_rightlvl) << c.keys;
    EXPECT_EQ(count(out.screen, "SCRUB!\n\r"), count(c.keys, "S")) << c.keys;
  }
  // The hours, their count and the questions, each hour on a cleared screen.
  Restroom r(with(0, 500));
  const Result out = r.visit(cases[1].keys);
  EXPECT_NE(out.screen.find("Use the \"S\" key to scrub the toilet, or \"Q\" to quit scrubbing.\n\r"
                            "\n\rOK, start scrubbing...\n\rSCRUB!\n\r"),
            std::string::npos);
  EXPECT_NE(out.screen.find("SCRUB!\n\rYou have been scrubbing the toilet for 1 hour.\n\r"
                            "Do you wish to continue? (y/N) >\f\n\rOK, start scrubbing...\n\r"),
            std::string::npos);
  EXPECT_NE(out.screen.find("SCRUB!\n\rYou have been scrubbing the toilet for 2 hours.\n\r"
                            "Do you wish to continue? (y/N) >\fNo doubt"),
            std::string::npos);
}

}  // namespace
}  // namespace e2e
