// The restroom behind the whorehouse: the toilet, the graffiti walls and the
// condom machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "tests/e2e/back_rooms.h"

namespace e2e {
namespace {

// Each graffiti entry takes 160 bytes of graph.dat, so entry k starts at byte k * 160. Lines of up
// to 140 characters fit, with room to spare.
constexpr int kEntrySize = 160;

// The whole restroom menu as the door draws it, prompt included. Tests count its copies to see
// when the menu is drawn again.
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

// The restroom, and its walls as graph.dat holds them.
struct Restroom : BackRoom {
  // Hands BackRoom the player together with the keys that lead into the restroom and back out of
  // the game.
  explicit Restroom(const common::player& p) : BackRoom(p, kToRestroom, kOut) {}

  // Writes ten zero-filled entries and copies each line to the start of its own entry. For {"one",
  // "two"}, "one" lands at byte 0 and "two" at byte 160; all other bytes stay zero, so entries 2
  // to 9 read as empty. At most ten lines of at most 160 bytes fit the block.
  void set_walls(const std::vector<std::string>& lines) const {
    // The block is 1600 bytes, ten entries of kEntrySize. A 1599-byte file is reported as having
    // the wrong size.
    std::vector<uint8_t> block(1600, 0);
    for (std::size_t k = 0; k < lines.size(); ++k)
      std::copy(lines[k].begin(), lines[k].end(),
                block.begin() + static_cast<long>(k * kEntrySize));
    // Replaces all of graph.dat, so entries not named in `lines` become empty.
    dir.write_bytes("graph.dat", block);
  }
  // The texts of the entries, an empty string for an empty entry.
  std::vector<std::string> walls() const {
    // Expects the file to hold at least ten entries. Each entry is read as text up to its first
    // zero byte.
    const std::vector<uint8_t> block = dir.read_bytes("graph.dat");
    std::vector<std::string> lines;
    for (int k = 0; k < 10; ++k) {
      const char* entry = reinterpret_cast<const char*>(block.data() + k * kEntrySize);
      // strnlen stops at 160, so an entry with no zero byte yields 160 characters and does not run
      // into the next entry.
      lines.emplace_back(entry, strnlen(entry, kEntrySize));
    }
    return lines;
  }
};

// Bob as an evangelist with the given righteousness and minutes left. Both are narrowed to
// int16_t, which the small test values fit.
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
  // Three copies: the first drawing, then one redraw for each of the unknown keys 'z' and '9'. The
  // X in kOut leaves, and the whorehouse greeting follows straight after the last menu.
  EXPECT_EQ(count(out.screen, kMenu), 3);
  EXPECT_NE(out.screen.find(kMenu + "\f\r\nWelcome to the Heavenly Hostess"), std::string::npos);
  EXPECT_EQ(r.me(), p);
}

TEST(Restroom, ToiletAndHandsMoveRighteousnessWithinBounds) {
  struct visit {
    const char* keys;
    int rightlvl, plytime;
    int after_rightlvl, after_plytime;
    const char* text;
  };
  // The toilet costs 3 righteousness and 5 minutes; washing gives 3 and costs 5. Righteousness
  // stays within -1000..1000: -999 - 3 stops at -1000, and 999 + 3 stops at 1000. Using and then
  // washing brings 0 back to 0 and takes 100 - 5 - 5 = 90 minutes.
  const visit cases[] = {
      {"Axx", 10, 100, 7, 95,
       "\f\r\n\n\rYeechhh! For using this disgusting restroom, your righteousness\n\r"
       "level dropped 3 points. \n\r\n\rPress any key to flush...\n\r\n\r"
       "KO-WHOOOOOOOOOOOOOOOOOOOOOSSSSHHHHHH!\n\r\n\r"
       "I strongly suggest that you wash your hands now!\n\r\n\rPress any key..."},
      {"Axx", -999, 100, -1000, 95, "level dropped 3 points."},
      {"Hx", 999, 100, 1000, 95,
       "\f\r\n\n\rAaaaahh! So you listened to your mother after all. For\n\r"
       "practicing good hygiene, your righteousness level went up\n\r"
       "3 points.\n\r\n\rPress any key..."},
      {"AxxHx", 0, 100, 0, 90, "3 points."},
  };
  // Each case gets a fresh game, so the cases do not affect one another.
  for (const visit& c : cases) {
    Restroom r(with(c.rightlvl, c.plytime));
    const Result out = r.visit(c.keys);
    EXPECT_NE(out.screen.find(c.text), std::string::npos) << c.keys << c.rightlvl;
    EXPECT_EQ(r.me().rightlvl, c.after_rightlvl) << c.keys << c.rightlvl;
    EXPECT_EQ(r.me().plytime, c.after_plytime) << c.keys << c.rightlvl;
  }
}

// With time too short, the restroom key leads straight back to the main menu. With a little more
// time the menu shows, and the toilet then uses up what is left.
TEST(Restroom, ShortOfTimeTheRestroomShowsNothingOrSendsThePlayerBack) {
  Restroom r(with(0, 100));
  Door door(r.dir, {"/D."});
  r.in_whorehouse_with(door, 4);  // the time ran short while he stood there
  door.type("D");
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  r.dir.set_player(1, with(0, 50));
  r.in_whorehouse_with(door, 7);
  door.type("DAxx");  // the toilet leaves 2 minutes: back without a menu
  ASSERT_TRUE(door.wait_for("Press a key to return to the BBS..."));
  door.type("x");
  const Result out = door.finish();
  // A single copy of the greeting proves the first D drew no restroom.
  EXPECT_EQ(count(out.screen, "Welcome to the Filthy Restroom!"), 1);
  EXPECT_NE(out.screen.find("wash your hands now!\n\r\n\rPress any key...\f\r\nYour time is up"),
            std::string::npos);
  // The toilet's 5 minutes leave 2, and the time-up ending then sends the player back to the BBS.
  EXPECT_EQ(r.me().plytime, 2);
}

// Ten S presses make one hour of scrubbing, and each completed hour costs 60 minutes: two hours
// take 500 to 380, four take 500 to 260. Quitting with Q before an hour is finished costs nothing.
// Only a "y" after the fourth hour adds 100 righteousness; "n" there still pays for the hours.
// With 100 minutes, four hours leave 0 rather than a negative time.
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
    EXPECT_NE(out.screen.find(std::string("\f\r\n") + c.ending + "\n\r\n\rPress any key..."),
              std::string::npos)
        << c.keys;
    EXPECT_EQ(r.me().plytime, c.after_plytime) << c.keys;
    EXPECT_EQ(r.me().rightlvl, c.after_rightlvl) << c.keys;
    // Each S echoes one SCRUB! line while 'x' and 'z' echo nothing, so the two counts match.
    EXPECT_EQ(count(out.screen, "SCRUB!\n\r"), count(c.keys, "S")) << c.keys;
  }
  // The hours, their count and the questions, each hour on a cleared screen.
  Restroom r(with(0, 500));
  // Replays the two-hour case to check the screen layout: the instructions, the hour count in
  // singular and plural, and the y/N question before each new screen.
  const Result out = r.visit(cases[1].keys);
  EXPECT_NE(out.screen.find("Use the \"S\" key to scrub the toilet, or \"Q\" to quit scrubbing.\n\r"
                            "\n\rOK, start scrubbing...\n\rSCRUB!\n\r"),
            std::string::npos);
  EXPECT_NE(out.screen.find("SCRUB!\n\rYou have been scrubbing the toilet for 1 hour.\n\r"
                            "Do you wish to continue? (y/N) >\f\r\n\n\rOK, start scrubbing...\n\r"),
            std::string::npos);
  EXPECT_NE(out.screen.find("SCRUB!\n\rYou have been scrubbing the toilet for 2 hours.\n\r"
                            "Do you wish to continue? (y/N) >\f\r\nNo doubt"),
            std::string::npos);
}

// The handle contains a percent sign to show that it reaches God's message word for word. A drunk
// player's first prayer only sobers him. Sober, the second prayer costs 10 members, 16 to 6. A
// third prayer on a later visit stops at 0 instead of going negative, and praying costs no time.
TEST(Restroom, PrayingSoberCostsTenMembersDrunkItCostsADrink) {
  common::player p = evangelist("100% Bob");
  p.drunk = 1;
  p.congsize = 16;
  Restroom r(p);
  const Result out = r.visit("CxCx");
  EXPECT_NE(out.screen.find("\f\r\nAhhh, you pray to the great Porcelain God.\n\r\n\r"
                            "Your head feels a little clearer, but the toilet is\n\r"
                            "a mess!\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_NE(out.screen.find("\f\r\nHELLO, 100% Bob, THIS IS GOD!\n\r\n\r"
                            "DO YOU NOT READ THE BIBLE?!? I CLEARLY STATED THAT THOU\n\r"
                            "SHALT HAVE NO OTHER GODS BEFORE ME!\n\r\n\r"
                            "I HAVE SYMPATHY FOR THE DRUNKARD WHO PRAYETH BEFORE THE\n\r"
                            "PORCELAIN GOD, YET THOU ART SOBER!!!\n\r\n\r"
                            "YE SHALT BE PUNISHED IN THY HOUSE OF WORSHIP...\n\r"
                            "\n\rYou get the feeling your church is not as popular\n\r"
                            "as it once was...\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(r.me().drunk, 0);
  EXPECT_EQ(r.me().congsize, 6);
  EXPECT_EQ(r.me().plytime, 1000);
  r.visit("Cx");
  EXPECT_EQ(r.me().congsize, 0);
}

// Each of the first two J presses adds 20 righteousness and takes 30 minutes (1000 to 940). The
// third only shows the scolding and draws no SPLAT.
TEST(Restroom, TwoMasturbationsPerRunOfTheDoor) {
  Restroom r(with(0, 1000));
  const Result out = r.visit("JxJxJx");
  EXPECT_NE(out.screen.find(
                "\f\r\nAhh...yes. This is a good place to have sex in the Evangelical\n\r"
                "way. You slip into a stall and quietly do your business...\n\r\n\r"
                "Ahhh......\n\r\n\rOoooh.....\n\r\n\rSchwwaaaaap! SPLAT!\n\r\n\r"
                "Wasn't that great? Not as much fun as diddling choirboys,\n\r"
                "but at least you didn't get in trouble for it!  For having\n\r"
                "safe sex, your righteousness level goes up 20 points.\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_NE(out.screen.find("\f\r\nHere we go again... are you sure this is the best way\n\r"
                            "to serve God?\n\r\n\rAhh...yes."),
            std::string::npos);
  EXPECT_NE(out.screen.find("\f\r\nAre you going to spend the whole game beating off?!? Try\n\r"
                            "something else, fer chrissake!\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(count(out.screen, "SPLAT!"), 2);
  EXPECT_EQ(r.me().rightlvl, 40);
  EXPECT_EQ(r.me().plytime, 940);
  // The next run of the door starts counting afresh.
  EXPECT_EQ(count(r.visit("JxJxJx").screen, "SPLAT!"), 2);
  EXPECT_EQ(r.me().rightlvl, 80);
}

// The message shown after any graffiti line is written, including an empty one.
const std::string kShame =
    "\n\rShame on you! Don't you know your sysop has to scrub these walls?\n\r"
    "\n\r\n\rPress any key...";

// Four entries are filled, so the new line goes into entry 4. The characters {, | and ~ are
// dropped as they are typed, while %s stays literal text. Writing costs 20 righteousness.
TEST(Graffiti, ALineGoesIntoTheFirstFreeEntryAndTheWallsReadInOrder) {
  Restroom r(with(0, 1000));
  r.set_walls({"one", "two 100%", "three", "four"});
  // Braces, bar and tilde cannot be typed.
  const Result out = r.visit("Ga{b|c}d~e%s\rxFx");
  EXPECT_NE(out.screen.find("\f\r\nWhat would you like to say? [140 chars] \n\r>abcde%s" + kShame),
            std::string::npos);
  EXPECT_NE(out.screen.find("\f\r\none\n\rtwo 100%\n\rthree\n\rfour\n\rabcde%s\n\r"
                            "\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(r.walls(), (std::vector<std::string>{"one", "two 100%", "three", "four", "abcde%s", "",
                                                 "", "", "", ""}));
  EXPECT_EQ(r.me().rightlvl, -20);
  // 140 characters are taken, a 141st is not.
  r.visit("G" + std::string(141, 'w') + "\rx");
  // Typing stops at 140 characters, so the 141st 'w' is lost and the next free entry, 5, gets
  // exactly 140.
  EXPECT_EQ(r.walls()[5], std::string(140, 'w'));
  EXPECT_EQ(r.me().rightlvl, -40);
}

// With every entry full, the door changes not one byte and charges no righteousness. An empty line
// is still charged: -990 - 20 stops at -1000. The empty entry counts as free and goes to the next
// writer.
TEST(Graffiti, FullWallsRefuseFreeOfChargeAndAnEmptyLineStillCosts) {
  Restroom r(with(-990, 1000));
  r.set_walls(std::vector<std::string>(10, "full"));
  const auto before = r.dir.read_bytes("graph.dat");
  Result out = r.visit("Gx");
  EXPECT_NE(out.screen.find("\f\r\nThere is no space left on the walls! \n\r\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(r.dir.read_bytes("graph.dat"), before);
  EXPECT_EQ(r.me().rightlvl, -990);

  r.set_walls({"one", "two"});
  out = r.visit("G\rx");
  EXPECT_NE(out.screen.find("[140 chars] \n\r>" + kShame), std::string::npos);
  EXPECT_EQ(r.me().rightlvl, -1000);
  r.visit("Gthree\rx");  // the entry left empty goes to the next writer
  EXPECT_EQ(r.walls()[2], "three");
  EXPECT_EQ(r.walls()[3], "");
}

TEST(Graffiti, ScrubbingLeavesTheStockLineUnlessTheWallsAreCleanEnough) {
  struct scrub {
    std::vector<std::string> lines;
    int rightlvl, plytime, after_rightlvl, after_plytime;
    const char* text;
  };
  const std::string stock = "Here I sit broken-hearted...";
  // A single line is already clean enough and changes nothing. Two or more lines are replaced by
  // the stock line in entry 0, for +20 righteousness and 40 minutes. In the third case 990 + 20
  // stops at 1000 and 30 - 40 stops at 0.
  const scrub cases[] = {
      {{"only"}, 0, 1000, 0, 1000, "\f\r\nThe walls are clean enough!\n\r\n\r\n\rPress any key..."},
      {{"a", "b"}, 0, 1000, 20, 960,
       "\f\r\nFor doing this good deed, your righteousness level\n\rwent up 20 points.\n\r"
       "\n\r\n\rPress any key..."},
      {std::vector<std::string>(10, "a line"), 990, 30, 1000, 0, "went up 20 points."},
  };
  for (const scrub& c : cases) {
    Restroom r(with(c.rightlvl, c.plytime));
    r.set_walls(c.lines);
    const Result out = r.visit("Ix");
    EXPECT_NE(out.screen.find(c.text), std::string::npos) << c.lines.size();
    EXPECT_EQ(r.me().rightlvl, c.after_rightlvl) << c.lines.size();
    EXPECT_EQ(r.me().plytime, c.after_plytime) << c.lines.size();
    // Scrubbing keeps a lone line and otherwise leaves only the stock line.
    const std::string first = c.lines.size() > 1 ? stock : c.lines[0];
    EXPECT_EQ(r.walls(), (std::vector<std::string>{first, "", "", "", "", "", "", "", "", ""}));
  }
  // Scrubbed walls are clean enough until a second line is written.
  Restroom r(with(0, 1000));
  r.set_walls({"a", "b"});
  const Result out = r.visit("IxIx");
  EXPECT_EQ(count(out.screen, "The walls are clean enough!"), 1);
  EXPECT_EQ(r.me().plytime, 960);
}

TEST(Graffiti, TheWallsAreShownAsDataThatCannotSteerTheScreen) {
  Restroom r(with(0, 1000));
  // ESC, DEL, 0x80, 0xFF and BEL each come out as '?'. Percent sequences and braces pass through
  // as plain text.
  r.set_walls({"\x1b[2Jgone %s%n {x}\x7f\x80\xff\x07 end", "plain"});
  const Result out = r.visit("Fx");
  EXPECT_NE(out.screen.find("\f\r\n?[2Jgone %s%n {x}???? end\n\rplain\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(out.screen.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.screen.find('\x07'), std::string::npos);
}

// Two callers at the writing prompt at once; each types his line in turn.
struct TwoWriters {
  // Bob plays in slot 1 and Carl in slot 2, each in his own door on the same game directory.
  Restroom r{with(0, 1000)};
  explicit TwoWriters(const std::vector<std::string>& lines) {
    r.set_walls(lines);
    r.dir.add_player(2, "Carl", evangelist("Carl"));
  }
  // Both callers reach the writing prompt before either types. Bob's line is stored before Carl
  // types, so a free entry must be found at storing time, not when the prompt appears.
  void write(const std::string& bob_line, const std::string& carl_line) {
    Door bob(r.dir, {"/D."});
    Door carl(r.dir, {"/D" + r.dir.node(2, "Carl")});
    bob.type(kToRestroom + "G");
    carl.type(kToRestroom + "G");
    ASSERT_TRUE(bob.wait_for("[140 chars] \n\r>"));
    ASSERT_TRUE(carl.wait_for("[140 chars] \n\r>"));
    bob.type(bob_line + "\r");
    ASSERT_TRUE(bob.wait_for("Press any key..."));
    carl.type(carl_line + "\r");
    ASSERT_TRUE(carl.wait_for("Press any key..."));
    // "x" answers "Press any key..." and kOut then leaves the restroom and the game.
    bob.type("x" + kOut);
    carl.type("x" + kOut);
    bob_screen = bob.finish().screen;
    carl_screen = carl.finish().screen;
  }
  std::string bob_screen, carl_screen;
};

TEST(Graffiti, TwoCallersWritingAtOnceBothKeepTheirLines) {
  TwoWriters w({"old"});
  w.write("from bob", "from carl");
  EXPECT_EQ(w.r.walls(), (std::vector<std::string>{"old", "from bob", "from carl", "", "", "", "",
                                                   "", "", ""}));
  EXPECT_EQ(w.r.dir.player(1).rightlvl, -20);
  EXPECT_EQ(w.r.dir.player(2).rightlvl, -20);
}

// Only one entry is free when both prompts appear. Bob takes it; Carl's line, typed afterwards, is
// refused and he keeps his righteousness.
TEST(Graffiti, WallsThatFilledWhileTheCallerTypedRefuseHimFreeOfCharge) {
  std::vector<std::string> lines(9, "taken");
  TwoWriters w(lines);
  w.write("last place", "too late");
  lines.push_back("last place");
  EXPECT_EQ(w.r.walls(), lines);
  EXPECT_NE(w.carl_screen.find(">too late\n\rThere is no space left on the walls! \n\r\n\r\n\r"
                               "Press any key..."),
            std::string::npos);
  EXPECT_EQ(w.r.dir.player(1).rightlvl, -20);
  EXPECT_EQ(w.r.dir.player(2).rightlvl, 0);
}

// The file is removed or cut to 1599 bytes while the restroom menu is on screen. Reading the walls
// then ends the door with status 1, a notice to the caller and the reason on the error output.
TEST(Graffiti, AMissingOrShortWallFileIsReported) {
  for (const bool missing : {true, false}) {
    Restroom r(with(0, 1000));
    Door door(r.dir, {"/D."});
    door.type(kToRestroom);
    ASSERT_TRUE(door.wait_for("Get the HELL outta here!"));
    if (missing)
      std::remove(r.dir.file("graph.dat").c_str());
    else
      r.dir.write_bytes("graph.dat", std::vector<uint8_t>(1599, 0));
    door.type("F");
    ASSERT_TRUE(door.wait_for("This door is not set up correctly. Please tell the sysop.\r\n"));
    const Result out = door.finish();
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.errors.find(missing ? "data file graph.dat is missing" : "has the wrong size"),
              std::string::npos)
        << out.errors;
  }
}

TEST(Condoms, TwoDollarsBuyOneAndASmallCongregationNeverCatchesHim) {
  struct buy {
    float money;
    int congsize;
    float after_money;
    int after_rightlvl;
    const char* text;
  };
  // $1.99 is refused even though the machine takes $1.75; $2.00 buys one condom for 1
  // righteousness. A congregation of 2 is never caught, even with the drawing seeded to catch him.
  const buy cases[] = {
      {1.99f, 50, 1.99f, 0,
       "\f\r\nMan, you are flat broke. Better apply for welfare\n\r"
       "or something. You can't afford any condoms, and you\n\r"
       "will never get laid anyway, on your budget!\n\r\n\r\n\rPress any key..."},
      {2.00f, 2, 0.25f, -1,
       "\f\r\nYou put $1.75 into the condom machine and turn the crank.\n\r"
       "Don't you feel safe now?\n\r\n\r\n\rPress any key..."},
  };
  for (const buy& c : cases) {
    common::player p = evangelist("Bob");
    p.money = c.money;
    p.congsize = static_cast<int16_t>(c.congsize);
    Restroom r(p);
    const Result out = r.visit("Dx", seed_drawing(10, 9));  // a die that would catch him
    EXPECT_NE(out.screen.find(c.text), std::string::npos) << c.money;
    EXPECT_EQ(r.me().money, c.after_money);
    EXPECT_EQ(r.me().rightlvl, c.after_rightlvl);
    EXPECT_EQ(r.me().scandal, 0);
  }
}

TEST(Condoms, CaughtTheExcuseDecidesTheScandalsUpToTwentyFive) {
  struct caught {
    int die;
    std::string excuse;
    int scandal, after_scandal;
  };
  // The scandal added depends on the drawing and the excuse: a 7 with excuse 1 adds 7, a 7 with an
  // excuse of his own adds 8. The total stops at 25, so 23 + 7 gives 25.
  const caught cases[] = {
      {7, "1\r", 0, 7},   {8, "4\r", 0, 3},  {9, "2\r", 0, 4},
      {8, "3\r", 0, 4},   {7, "\rI was lost\r", 0, 8},
      {9, "55\rjust looking\r", 0, 6},       {7, "1\r", 23, 25},
  };
  for (const caught& c : cases) {
    common::player p = evangelist("Bob");
    p.congsize = 3;
    p.scandal = static_cast<int16_t>(c.scandal);
    Restroom r(p);
    const Result out = r.visit("D" + c.excuse + "x", seed_drawing(10, c.die));
    EXPECT_NE(out.screen.find("Don't you feel safe now?\n\r\n\rOh, no! You've been caught!\n\r\n\r"
                              "A member of your congregation just saw you buy\n\r"
                              "that condom!\n\r\n\r"
                              "What excuse will you give?\n\r[1] Uh, they're for my daughter.\n\r"
                              "[2] Hey, what are you doing in a whorehouse?\n\r"
                              "[3] Oh, hi! I thought you might want this.\n\r"
                              "[4] I've always wondered what these things were.\n\r\n\r>"),
              std::string::npos)
        << c.excuse;
    EXPECT_NE(out.screen.find("\n\rHe shakes his head and walks off.\n\rYou wonder if he believed "
                              "you.\n\r\n\r\n\rPress any key..."),
              std::string::npos)
        << c.excuse;
    // Enter alone or an unknown choice such as "55" leads to the prompt for an excuse of his own.
    const bool own_words = c.excuse[0] == '\r' || c.excuse[0] == '5';
    EXPECT_EQ(count(out.screen, "OK. Make up your own excuse. This oughtta be good...\n\r\n\r>"),
              own_words ? 1 : 0)
        << c.excuse;
    EXPECT_EQ(r.me().scandal, c.after_scandal) << c.excuse << c.die;
    // Being caught costs only the $1.75 price, on top of the scandal.
    EXPECT_EQ(r.me().money, 35000.0f - 1.75f);
  }
}

TEST(Condoms, TheMachineCanBeRobbedOncePerRunOfTheDoor) {
  struct robbery {
    int die;
    const char* shown;
    float payoff;
  };
  // Drawings of 0 and 99 both divide 2025.75 by 100, giving 20.2575, shown as $20.26. A drawing of
  // 999 divides by 999, giving about 2.028, shown as $2.03. The robbery takes righteousness from
  // -980 down to the floor of -1000.
  const robbery cases[] = {
      {0, "$20.26", static_cast<float>(2025.75 / 100)},
      {99, "$20.26", static_cast<float>(2025.75 / 100)},
      {999, "$2.03", static_cast<float>(2025.75 / 999)},
  };
  for (const robbery& c : cases) {
    common::player p = evangelist("Bob");
    p.money = 0.0f;
    p.rightlvl = -980;
    Restroom r(p);
    const Result out = r.visit("ExEx", seed_drawing(1000, c.die));
    EXPECT_NE(out.screen.find(std::string("\f\r\nWhat a hooligan you are!\n\r\n\r"
                                          "You pry open the condom machine and look inside.\n\r"
                                          "You find ") +
                              c.shown + ". Who says crime doesn't pay?\n\r\n\rPress any key..."),
              std::string::npos)
        << c.die;
    // The second E in the same visit finds the machine empty and pays nothing.
    EXPECT_NE(out.screen.find("\f\r\nThe condom machine looks like it has already been\n\r"
                              "broken into. You feel around and find that there\n\r"
                              "is no money in it.\n\r\n\r\n\rPress any key..."),
              std::string::npos);
    EXPECT_EQ(r.me().money, c.payoff) << c.die;
    EXPECT_EQ(r.me().rightlvl, -1000);
  }
  // The next run of the door finds the machine full again.
  common::player p = evangelist("Bob");
  Restroom r(p);
  r.visit("Ex");
  // On the second visit the first E robs the machine again; the E at the end of kOut leaves.
  EXPECT_EQ(count(r.visit("Ex").screen, "What a hooligan you are!"), 1);
  EXPECT_EQ(r.me().rightlvl, -100);
}

}  // namespace
}  // namespace e2e
