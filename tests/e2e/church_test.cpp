// The church: its menu, recruiting the choir, the three deeds and their
// once-a-login flags, the service with its actions and the offering, and
// the secretary's advice.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/random.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using draws = std::vector<int>;

// The first seed whose first draws, with the given ranges in order, pass
// `want` (a seeded visit makes no draw before the church's own).
unsigned seed_for(const std::vector<int>& ranges, const std::function<bool(const draws&)>& want) {
  // Seeds the shared generator and takes one draw per range in the game's order, so the seed
  // returned makes the church's first draws match; seeds are tried from 1 upwards, and a predicate
  // that accepts anything returns 1.
  for (unsigned seed = 1; seed < 100000; ++seed) {
    platform::seed_random(seed);
    draws d;
    for (int n : ranges) d.push_back(platform::random(n));
    if (want(d)) return seed;
  }
  // Fails the test loudly instead of handing back a seed whose draws the predicate rejected.
  throw std::runtime_error("no seed gives these draws");
}

// A pastor with a church of 10 seats per street number and some members.
common::player pastor(int church = 10, int congsize = 50) {
  // Only the church fields change from the harness's evangelist; several tests compare a record
  // with a fresh pastor(), so the result must be the same on every call.
  common::player p = evangelist("Bob");
  p.church = static_cast<int16_t>(church);
  p.churchnam.set("Holy Roller");
  p.congsize = static_cast<int16_t>(congsize);
  return p;
}

// A game directory with Bob alone in slot 1; every visit or service is a separate run against it,
// so changes saved by one run are what the next run reads.
struct Church {
  GameDir dir;
  explicit Church(const common::player& p) { dir.add_caller(1, "Bob", p); }
  // Enters the church, plays the keys, leaves the church and quits.
  Result visit(const std::string& keys, unsigned seed = 1) {
    // The keys must leave Bob at the church menu, or the closing X, Q and y land on some other
    // prompt.
    return play(dir, kToMenu + "J" + keys + "XQyx", seed);
  }
  // Holds the service: the keys follow the opening picture; X passes the
  // plate, then the offering and the day's end each take a key.
  Result service(const std::string& keys, unsigned seed = 1) {
    // J enters the church, B asks for the service and y answers the (y/N) question; no quit keys
    // follow because the service ends the day.
    return play(dir, kToMenu + "JByx" + keys + "Xxx", seed);
  }
  // Reads Bob's record back from slot 1 as the last run saved it.
  common::player me() const { return dir.player(1); }
};

TEST(ChurchMenu, DrawnWithMoreThanThreeMinutesLeft) {
  common::player p = pastor();
  // With 3 minutes the church menu never appears and the record stays exactly as written.
  p.plytime = 3;
  Church low(p);
  Result r = low.visit("");
  EXPECT_EQ(r.screen.find("Church:"), std::string::npos);
  EXPECT_EQ(low.me(), p);

  p.plytime = 4;
  Church enough(p);
  // Keys outside A-F and X do nothing; a recruit who passes the first tests
  // costs 20 minutes even with 4 left.
  r = enough.visit("ZA" "x", seed_for({15, 10, 20}, [](const draws& d) { return d[2] > 5; }));
  EXPECT_NE(r.screen.find("The Holy Roller Church:\n\r\n\rYou have 4 minutes left.\n\r\n\r"
                          "[A] Recruit Choir\n\r[B] Hold a service\n\r[C] Bone your secretary\n\r"
                          "[D] Diddle a choirboy\n\r[E] Dust the pews\n\r"
                          "[F] Talk to your secretary\n\r[X] Exit church\n\r"
                          "\n\rYour call, Reverend >"),
            std::string::npos);
  EXPECT_EQ(count(r.screen, "Your call, Reverend >"), 2);
  // The seed makes the third recruiting draw 6 or more, which in the recruiting cases below ends
  // in an excuse rather than a joiner; the 20 minutes are charged either way, so 4 becomes -16.
  EXPECT_EQ(enough.me().plytime, -16);
  // The main menu takes negative time as none and ends the day.
  EXPECT_NE(r.screen.find("Your time is up for today."), std::string::npos);
}

TEST(ChurchMenu, OnlyYesHoldsTheService) {
  Church c(pastor());
  const Result r = c.visit("Bn");
  EXPECT_NE(r.screen.find("You can only hold one church service, and your turn will\n\r"
                          "then be over for the day. Are you sure you have done\n\r"
                          "everything you needed to do to prepare for this service?\n\r"
                          "\n\r(y/N)? >"),
            std::string::npos);
  EXPECT_EQ(r.screen.find("CHURCH SERVICE"), std::string::npos);
  // Answering n shows the warning only; neither the service nor a change to the record follows.
  EXPECT_EQ(c.me(), pastor());
}

// Indexed by the second recruiting draw, random(10), so the expected excuse can be rebuilt from a
// replayed seed.
const char* const kExcuses[] = {"mow my lawn",       "bone my secretary",  "write shareware programs",
                                "draw ANSI screens", "wash my car",        "register this game",
                                "give blood",        "give organ lessons", "go on dialysis",
                                "play Pewbrawl"};

TEST(Recruiting, ChoirJoinsUpToTheChurchSize) {
  // choir_after is the choir the run saves and minutes the time charged out of the 1000 Bob starts
  // with.
  struct recruit_case {
    int church, choir, scandal;
    int joiners;  // the draw 0..19, -1 when none is made
    int choir_after, minutes;
    const char* text;
  };
  // A scandal or a church of 1 refuses before any time is spent. With room for 10: choir 8 and
  // draw 5 adds only 2 (him and 1 friend), choir 0 and draw 5 adds 5, choir 3 and draw 1 adds him
  // alone, and a full choir adds nobody whatever the draw.
  const recruit_case cases[] = {
      {10, 0, 1, -1, 0, 0,
       "He replies, \"You're lucky I'm here at all. Why don't you learn\n\rto keep it in your pants?\"\n\r"},
      {1, 0, 0, -1, 0, 0, "He replies, \"This scummy little church doesn't have room for a choir.\"\n\r"},
      {10, 8, 0, 5, 10, 20, "He joins, and brings 1 friends with him. Praise Gawd!\n\r"},
      {10, 0, 0, 5, 5, 20, "He joins, and brings 4 friends with him. Praise Gawd!\n\r"},
      {10, 3, 0, 1, 4, 20, "He joins the choir! Praise Gawd!\n\r"},
      {10, 10, 0, 3, 10, 20, " He says, \"I would, if you had room for me back there.\"\n\r"},
      {10, 10, 0, 0, 10, 20, " He says, \"I would, if you had room for me back there.\"\n\r"},
      {2, 0, 0, 6, 0, 20, nullptr},
  };
  for (const auto& c : cases) {
    common::player p = pastor(c.church, 5);
    p.choir = static_cast<int16_t>(c.choir);
    p.scandal = static_cast<int16_t>(c.scandal);
    // Cases with no draw accept any seed, so they run with seed 1.
    const unsigned seed = seed_for({15, 10, 20}, [&](const draws& d) {
      return c.joiners < 0 || d[2] == c.joiners;
    });
    // Replays the seed, discarding the first draw of 15, to learn which excuse the second draw
    // picks.
    platform::seed_random(seed);
    platform::random(15);
    const std::string excuse = kExcuses[platform::random(10)];
    Church ch(p);
    const Result r = ch.visit("Ax", seed);
    EXPECT_NE(r.screen.find("You ask Brother "), std::string::npos);
    // A null text stands for the excuse line built from that draw.
    const std::string text =
        c.text != nullptr ? c.text : "\"I can't\", he says, \"I have to, uh, " + excuse + " on weekends.\"\n\r";
    EXPECT_NE(r.screen.find(text + "\n\r\n\r Press any key..."), std::string::npos)
        << c.choir << " " << c.joiners;
    EXPECT_EQ(ch.me().choir, c.choir_after) << c.choir << " " << c.joiners;
    // Bob starts each case with 1000 minutes, so a 20-minute recruit leaves 980.
    EXPECT_EQ(ch.me().plytime, 1000 - c.minutes) << c.choir << " " << c.joiners;
  }
}

TEST(SecretaryScene, EveryOutcomeAndOncePerRun) {
  struct scene_case {
    int outcome;  // first draw 0..99
    int mercy;    // second draw 0..9, or -1
    float money;
    int rightlvl;
    const char* text;
  };
  // The bands are 0-33, 34-66 and 67-99 of the first draw. The highest band adds 1000 to the 5000
  // and takes 50 off -950. In the lowest band a second draw of 5 or less takes all 5000, while one
  // above 5 takes nothing.
  const scene_case cases[] = {
      {10, 3, 0.0f, -950,
       "my son...but it will cost you...\n\r\n\rPress a key..."},
      {33, 9, 5000.0f, -950,
       "greets you with \"Hi, Flabby!\"\n\r\n\rPress any key to continue..."},
      {50, -1, 5000.0f, -950, "best thing.\n\r\n\rPress any key to continue..."},
      {67, -1, 6000.0f, -1000,
       "All I can say is you had a wonderful time\n\r\n\r\n\rPress any key to continue..."},
  };
  for (const auto& c : cases) {
    common::player p = pastor();
    p.money = 5000.0f;
    p.rightlvl = -950;
    const unsigned seed = seed_for({100, 10}, [&](const draws& d) {
      // Mirrors the game's bands, so a case's outcome value only names its band and mercy only
      // whether it is 5 or less.
      const bool same_band = c.outcome <= 33 ? d[0] <= 33 : c.outcome <= 66 ? d[0] > 33 && d[0] <= 66
                                                                            : d[0] > 66;
      return same_band && (c.mercy < 0 || (d[1] <= 5) == (c.mercy <= 5));
    });
    Church ch(p);
    // The second try in the same run is refused and costs nothing more.
    const Result r = ch.visit("CqyxCx", seed);
    EXPECT_NE(r.screen.find("It's finally the end of the day.  Everyone has gone home\n\r"),
              std::string::npos);
    EXPECT_NE(r.screen.find("want to have sex with your secretary?? [Y/N] >"), std::string::npos);
    EXPECT_NE(r.screen.find(c.text), std::string::npos) << c.outcome;
    EXPECT_NE(r.screen.find("Sheeesh! This is a church, not a whorehouse!\n\r\n\r"
                            "Besides..What would your secretary want with an\n\r"
                            "impotent bastard like you??\n\r\n\r"
                            "Of course, you can always try again tomorrow.\n\r\n\r"
                            "Press any key to continue..."),
              std::string::npos);
    const common::player after = ch.me();
    EXPECT_EQ(after.money, c.money) << c.outcome;
    EXPECT_EQ(after.rightlvl, c.rightlvl) << c.outcome;
    // The scene costs 35 minutes once per run, 1000 to 965; the refused second try costs nothing,
    // and no case adds a scandal.
    EXPECT_EQ(after.plytime, 965) << c.outcome;
    EXPECT_EQ(after.scandal, 0) << c.outcome;
  }
}

TEST(SecretaryScene, NoStillCostsTheTimeAndANewRunMayTryAgain) {
  Church ch(pastor());
  // A live door lets the test rewrite the record while the game waits at the question.
  Door door(ch.dir, {"/D."});
  door.type(kToMenu + "JC");
  ASSERT_TRUE(door.wait_for("[Y/N] >"));
  common::player wired = ch.me();
  wired.money += 500.0f;  // another node wires money while the caller thinks
  ch.dir.set_player(1, wired);
  door.type("xnC" "x" "XQyx");
  const Result r = door.finish();
  // The refusal text shows once, for the second C, even though the first answer was no.
  EXPECT_EQ(count(r.screen, "Sheeesh!"), 1);
  // Answering n still ends at 35500, Bob's 35000 plus the wired 500, so the answer does not save
  // over the money written meanwhile.
  EXPECT_EQ(ch.me().money, 35500.0f);
  EXPECT_EQ(ch.me().plytime, 965);

  // A new run may ask again; answering no costs another 35 minutes, 965 to 930.
  const Result again = ch.visit("Cnx");
  EXPECT_EQ(again.screen.find("Sheeesh!"), std::string::npos);
  EXPECT_EQ(ch.me().plytime, 930);
}

TEST(Choirboy, CaughtOrNotOncePerLogin) {
  for (bool caught : {true, false}) {
    common::player p = pastor();
    p.scandal = 23;
    p.rightlvl = -980;
    // The one draw of 5 decides it: 2 is caught, anything else is not.
    const unsigned seed = seed_for({5}, [&](const draws& d) { return (d[0] == 2) == caught; });
    Church ch(p);
    const Result r = ch.visit("DxDx", seed);
    // The second D in the login still prints the Catholic line, followed by the no-choirboys line
    // instead of the penalty.
    EXPECT_EQ(count(r.screen, "Sorry, this is not a Catholic church.\n\r\n\r"), 2);
    EXPECT_EQ(r.screen.find("You've been CAUGHT! My, what a scandal this will make!\n\r\n\r"
                            "You are a real sicko.") != std::string::npos,
              caught);
    EXPECT_EQ(count(r.screen, "your righteousness level went down 50 points.\n\r\n\rPress any key..."), 1);
    EXPECT_NE(r.screen.find("Sorry, this is not a Catholic church.\n\r\n\r"
                            "Besides, there aren't any choirboys here right now.\n\r\n\rPress any key..."),
              std::string::npos);
    const common::player after = ch.me();
    // Being caught adds 2 scandals, 23 to 25. Righteousness falls only once: from -980, 50 less
    // would be -1030, but the record holds -1000. No time is charged.
    EXPECT_EQ(after.scandal, caught ? 25 : 23);
    EXPECT_EQ(after.rightlvl, -1000);
    EXPECT_EQ(after.plytime, 1000);
  }
}

TEST(DustingThePews, OncePerLoginUpToFullRighteousness) {
  common::player p = pastor();
  p.rightlvl = 990;
  Church ch(p);
  // The second E in the same login is refused.
  Result r = ch.visit("ExEx");
  EXPECT_NE(r.screen.find("For doing this good deed, your righteousness level went\n\rup 25 points.\n\r"
                          "\n\r\n\r Press any key..."),
            std::string::npos);
  EXPECT_NE(r.screen.find("The pews are clean enough!\n\r\n\r\n\r Press any key..."), std::string::npos);
  // 990 plus 25 would be 1015; the record stops at 1000. Dusting costs 45 minutes, 1000 to 955,
  // and the refused second try costs none.
  EXPECT_EQ(ch.me().rightlvl, 1000);
  EXPECT_EQ(ch.me().plytime, 955);
  // A new login may dust again.
  r = ch.visit("Ex");
  EXPECT_EQ(r.screen.find("clean enough"), std::string::npos);
  // The new login pays 45 more, 955 to 910.
  EXPECT_EQ(ch.me().plytime, 910);
}

TEST(Secretary, AdviceCostsFiveMembersAndNoTime) {
  Church ch(pastor(10, 3));
  // The second J finds no members left.
  const Result r = play(ch.dir, kToMenu + "JFJx" "XJxQyx");
  EXPECT_NE(r.screen.find("Your secretary coos, \"What would you like to know about?\"\n\r\n\r"
                          "(A) Buying a church\n\r(B) Radio\n\r(C) TV\n\r(D) Reverend Zorozedavuvu\n\r"
                          "(E) Recruiting Choir\n\r(F) Holding a Service\n\r(G) Boning Me\n\r"
                          "(H) Faith Healing\n\r(I) Preaching a Sermon\n\r(J) Altar Calls\n\r"
                          "(K) Begging Forgiveness\n\r\n\r>"),
            std::string::npos);
  EXPECT_NE(r.screen.find("bikini panties. She says:\n\r\n\r"
                          "Oh, the altar call is my favorite part of the service. The choir\n\r"
                          "sings, and the people come forward with their hearts just filled\n\r"
                          "with the Holy Spirit.\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_NE(r.screen.find("Get some people to join your church first!"), std::string::npos);
  // Three members less the advice's five ends at 0 rather than below, and no time is charged.
  EXPECT_EQ(ch.me().congsize, 0);
  EXPECT_EQ(ch.me().plytime, 1000);

  // A key outside A-K gets her introduction only.
  Church other(pastor(10, 12));
  const Result q = other.visit("Fzx");
  EXPECT_NE(q.screen.find("bikini panties. She says:\n\r\n\r\n\rPress any key..."), std::string::npos);
  // 12 less 5 leaves 7: the key outside A-K is still charged.
  EXPECT_EQ(other.me().congsize, 7);
}

TEST(Service, OutOfTimeAtOncePassesTheLeastOffering) {
  common::player p = pastor(10, 100);
  // With 14 minutes the run goes from the opening picture straight to the out-of-time notice and
  // then the offering.
  p.plytime = 14;
  p.wardrobe = 5;
  p.svcfact = 9;  // last service's factor, cleared when this one opens
  Church ch(p);
  const Result r = play(ch.dir, kToMenu + "JByxxxx");
  EXPECT_NE(r.screen.find(art("service.asc") + "\f\r\nSorry, you're out of time for this service.Hope you \n\r"
                                               "remembered to pass the plate. hehehe\n\r\n\r Press any key..."
                                               "\f\r\n This service has netted you $150.00\n\r\n\r Press any key..."),
            std::string::npos);
  const common::player after = ch.me();
  // 35000 plus the least offering of 150; the time goes to 0 and the old factor of 9 is cleared.
  EXPECT_EQ(after.money, 35150.0f);
  EXPECT_EQ(after.plytime, 0);
  EXPECT_EQ(after.svcfact, 0);
}

TEST(Service, OfferingGrowsWithWardrobeAndShrinksWithScandals) {
  // A righteous reading with d = 1 makes the service factor 10; then r = 5.
  const unsigned seed = seed_for({5, 6}, [](const draws& d) { return d[0] <= 1 && d[1] + 2 == 5; });
  // 15000 is 10 × 5 × 100 × 3 (factor, r, members, wardrobe); the scandal count divides it, 15000
  // / 4 = 3750 and 15000 / 25 = 600.
  const std::pair<int, float> cases[] = {{0, 15000.0f}, {4, 3750.0f}, {25, 600.0f}};
  for (auto [scandal, offering] : cases) {
    common::player p = pastor(10, 100);
    p.rightlvl = 1000;
    p.wardrobe = 3;
    p.scandal = static_cast<int16_t>(scandal);
    p.money = 0.0f;
    Church ch(p);
    const Result r = ch.service("Cx", seed);
    EXPECT_NE(r.screen.find("10 people shout AMEN!!!\n\r\n\r"), std::string::npos);
    char netted[64];
    // Formats the offering with two decimals, as the game prints it, e.g. "$3750.00".
    std::snprintf(netted, sizeof netted, " This service has netted you $%1.2f", static_cast<double>(offering));
    EXPECT_NE(r.screen.find(netted), std::string::npos) << scandal;
    const common::player after = ch.me();
    EXPECT_EQ(after.money, offering) << scandal;
    EXPECT_EQ(after.plytime, 0);
    EXPECT_EQ(after.svcfact, 10);
  }

  // Too many scandals to divide by: the least offering still applies.
  common::player p = pastor(10, 2);
  p.rightlvl = 0;
  p.scandal = 25;
  p.money = 0.0f;
  // rightlvl 0 heals one with d = 0 or 1: factor 1, 2 members x r.
  const unsigned one = seed_for({5, 100, 10, 6}, [](const draws& d) { return d[0] <= 1; });
  Church ch(p);
  const Result r = ch.service("Ax", one);
  EXPECT_NE(r.screen.find("Someone in the back shouts AMEN!\n\r\n\r"), std::string::npos);
  EXPECT_EQ(ch.me().money, 150.0f);
}

TEST(Service, CrowdAndSermonsWithTheSecondOneDrivingMembersOut) {
  // A righteous reading with d = 1 gives 10; Spoke to Jesus scores 3 and
  // How Much Should I Give-vuh? 2 for a righteous preacher.
  const unsigned seed = seed_for({5, 6}, [](const draws& d) { return d[0] <= 1; });
  common::player p = pastor(10, 95);
  p.rightlvl = 1000;
  p.wardrobe = 2;
  Church ch(p);
  // C reads, then B4 and B5 preach the two topics, each followed by x to pass its result screen.
  const Result r = ch.service("C" "x" "B4\r" "x" "B5\r" "x", seed);
  EXPECT_NE(r.screen.find("10 people shout AMEN!!!\n\r\n\r"
                          "             * CHURCH SERVICE IN PROGRESS - 1000 minutes remaining *\n\r\n\r"
                          "[A] Faith Healing\n\r[B] Preach Sermon\n\r[C] Bible Reading\n\r"
                          "[D] Have the Choir Sing\n\r[E] Altar Call\n\r[F] Beg Forgiveness\n\r[G] Cry\n\r"
                          "[H] View Your Stats\n\r[X] Pass the Offerin' Plate (ends your turn) \n\r"
                          "\n\rDirect thy service>"),
            std::string::npos);
  EXPECT_NE(r.screen.find("What topic would you like to preach about? \n\r\n\r[1] Drug Abuse\n\r"
                          "[2] Alcoholism\n\r[3] Premarital Sex\n\r[4] I Spoke to Jesus\n\r"
                          "[5] How Much Should I Give-vuh?\n\r\n\rStir 'em up, Rev>"),
            std::string::npos);
  // After the first sermon 30 minutes are gone, 1000 to 970, and the crowd line reads "Some of";
  // after the second it reads "All of".
  EXPECT_NE(r.screen.find("Some of  the people are clapping their hands and swaying to and fro\n\r"
                          " chanting Jeeesssssuusss! Jeesssssussss!\n\r\n\r"
                          "             * CHURCH SERVICE IN PROGRESS - 970 minutes remaining *"),
            std::string::npos);
  EXPECT_NE(r.screen.find("The congregation was somewhat impressed\n\rwith your sermon about "
                          "How Much Should I Give-vuh?.\n\r\n\r\n\r18 members got bored and walked out.\n\r"
                          "\n\r\n\rPress a key...."),
            std::string::npos);
  EXPECT_NE(r.screen.find("All of  the people are clapping"), std::string::npos);
  const common::player after = ch.me();
  // 95 less the 18 who walked out leaves 77; the factor adds the reading's 10 to the sermons' 3
  // and 2, giving 15.
  EXPECT_EQ(after.congsize, 77);
  EXPECT_EQ(after.svcfact, 15);
}

TEST(Sermon, ScoresByRighteousnessTopicChoirAndDrink) {
  struct sermon_case {
    int rightlvl, drunk, wardrobe;
    bool choir;
    const char* topic;
    int svcfact;
    const char* text;
  };
  // A righteous preacher scores 6 on Drug Abuse and 2 on giving, an evil one 6 on giving and a
  // neutral one 1. A singing choir drowns the sermon to 0. A drunk preacher on Alcoholism scores 1
  // after 0 and 9 are asked again. Wardrobe 0 refuses the sermon outright.
  const sermon_case cases[] = {
      {1000, 0, 1, false, "1", 6, "\n\rOK.\n\r\n\r\n\rThe congregation was really impressed\n\r"
                                  "with your sermon about Drug Abuse.\n\r\n\r\n\r\n\rPress a key...."},
      {1000, 0, 1, false, "5", 2, "The congregation was somewhat impressed\n\rwith your sermon about How"},
      {1000, 0, 1, true, "1", 0,
       "The congregation was not really impressed\n\rwith your sermon about Drug Abuse.\n\r\n\r"
       "They could hardly hear you with the choir making all that noise!\n\r"},
      {-1000, 0, 1, false, "5", 6, "The congregation was really impressed"},
      {0, 0, 1, false, "5", 1, "The congregation was not really impressed"},
      {-1000, 2, 1, false, "0\r9\r2", 1,
       "\n\r\n\rWhy not try one of the above topics (1 - 5)? >9\n\r\n\r"
       "Why not try one of the above topics (1 - 5)? >2\n\rGee, that's ironic.\n\r\n\r\n\r\n\r"
       "The congregation was not really impressed\n\rwith your sermon about Alcoholism.\n\r\n\r"
       "You should lay off the booze before preaching!\n\r"},
      {1000, 0, 0, false, "", 0,
       "Who's going to listen to you? You're not even an\n\rordained minister!\n\r\n\r\n\rPress a key...."},
  };
  for (const auto& c : cases) {
    common::player p = pastor();
    p.rightlvl = static_cast<int16_t>(c.rightlvl);
    p.drunk = static_cast<int16_t>(c.drunk);
    p.wardrobe = static_cast<int16_t>(c.wardrobe);
    p.choir = c.choir ? 3 : 0;
    Church ch(p);
    // Without wardrobe B refuses at once, so no topic is typed.
    const std::string sermon = c.wardrobe > 0 ? std::string("B") + c.topic + "\r" + "x" : "Bx";
    // The choir's song D1 comes first and keeps singing through the sermon.
    const Result r = ch.service((c.choir ? "D1\rx" : "") + sermon);
    EXPECT_NE(r.screen.find(c.text), std::string::npos) << c.rightlvl << " " << c.topic;
    EXPECT_EQ(ch.me().svcfact, c.svcfact) << c.rightlvl << " " << c.topic;
    // The sermon costs 30 minutes only when preached and the song 5, e.g. 35 for the choir case,
    // leaving 965.
    const int minutes = (c.wardrobe > 0 ? 30 : 0) + (c.choir ? 5 : 0);
    EXPECT_NE(r.screen.find("SERVICE IN PROGRESS - " + std::to_string(1000 - minutes) + " minutes remaining"),
              std::string::npos)
        << c.rightlvl << " " << c.topic;
  }
}

TEST(FaithHealing, EvilPreachersHealRighteousOnesLoseMembers) {
  // Righteous: a third walks out every time, and it can be repeated.
  common::player p = pastor(10, 100);
  p.rightlvl = 1;
  Church righteous(p);
  Result r = righteous.service("AxAx");
  // 100 / 3 = 33 walk out, then 67 / 3 = 22, leaving 45; the two tries together take 20 minutes,
  // 1000 to 980.
  EXPECT_NE(r.screen.find("You're supposed to be a righteous preacher!\n\r33 members of your congregation "
                          "walked out in disgust!\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_NE(r.screen.find("\n\r22 members of your congregation walked out"), std::string::npos);
  EXPECT_NE(r.screen.find("- 980 minutes remaining"), std::string::npos);
  EXPECT_EQ(righteous.me().congsize, 45);
  EXPECT_EQ(righteous.me().svcfact, 0);

  // Evil with d = 0: 11 healings, lowered to 4.
  p.rightlvl = -1000;
  // With d[1] between 21 and 49 four healings are shown; the printed count and the saved factor
  // both come out at 4.
  const unsigned four = seed_for({5, 100, 10}, [](const draws& d) { return d[0] == 0 && d[1] >= 21 && d[1] <= 49; });
  // Replays the seed past the draws of 5 and 100 so the third draw, random(10), names the first
  // ailment.
  platform::seed_random(four);
  platform::random(5);
  platform::random(100);
  const char* const first_ailment[] = {"rheumatoid arthritis", "compulsive masturbation", "venereal warts",
                                       "varicose veins", "a painful permanent erection", "incontinence",
                                       "arm or shoulder pain", "hemorrhoids", "infertility", "suicidal tendencies"};
  const std::string ailment = first_ailment[platform::random(10)];
  Church evil(p);
  r = evil.service("Ax", four);
  EXPECT_NE(r.screen.find("Good idea! There's nothing like curing a few psychosomatic illnesses\n\r"
                          "to bring in the big bucks at offering time!\n\r\n\rA teenager is healed of " +
                          ailment + "!\n\r\n\r"),
            std::string::npos);
  EXPECT_EQ(count(r.screen, " is healed of "), 4);
  EXPECT_NE(r.screen.find("4 people shout AMEN!!!"), std::string::npos);
  EXPECT_EQ(evil.me().svcfact, 4);

  // Neutral with d = 2: nobody is healed, yet the healing is used up.
  p.rightlvl = 0;
  Church green(p);
  // A second A is refused with no broken bodies left, and the two tries together take 20 minutes.
  r = green.service("AxAx", seed_for({5}, [](const draws& d) { return d[0] == 2; }));
  EXPECT_NE(r.screen.find("offering time!\n\r\n\rUnfortunately, you lack experience...\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_NE(r.screen.find("There aren't any broken bodies left to heal!\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  EXPECT_EQ(count(r.screen, " is healed of "), 0);
  EXPECT_NE(r.screen.find("- 980 minutes remaining"), std::string::npos);
  EXPECT_EQ(green.me().svcfact, 0);
}

TEST(BibleReading, FollowersForTheRighteousWalkoutsForOthers) {
  struct reading_case {
    int rightlvl, wardrobe, d;  // d: the draw 0..4, -1 when none is made
    int congsize, svcfact, minutes;
    const char* text;
  };
  // With rightlvl 0 and d = 4, 5 walk out; with -1000 and d = 0, 20 walk out. Rightlvl 1000 gains
  // a factor of 10, 300 and 100 a factor of 2, and 49 gains nothing. Wardrobe 1 has no bible and
  // costs 5 minutes.
  const reading_case cases[] = {
      {0, 2, 4, 35, 0, 0, "You read from the Holy Bible.\n\r5 members of your congregation got bored and walked out.\n\r"},
      {-1000, 2, 0, 20, 0, 0, "20 members of your congregation got bored"},
      {1000, 2, 1, 40, 10, 0, "You read from the Holy Bible.\n\r10 suckers are actually following along. Nice work!\n\r"},
      {1000, 2, 4, 40, 10, 0, "10 suckers are actually following along."},
      {300, 2, 4, 40, 2, 0, "2 suckers are actually following along."},
      {100, 2, 2, 40, 2, 0, "2 suckers are actually following along."},
      {49, 2, 0, 40, 0, 0, "You read from the Holy Bible.\n\rBut you're not much of a preacher.\n\r"},
      {1000, 1, -1, 40, 0, 5, "You search your pockets in vain. Seems you have no bible.\n\rGawd, how embarrasing!\n\r"},
  };
  for (const auto& c : cases) {
    common::player p = pastor(10, 40);
    p.rightlvl = static_cast<int16_t>(c.rightlvl);
    p.wardrobe = static_cast<int16_t>(c.wardrobe);
    Church ch(p);
    // The second reading is refused and costs nothing.
    const Result r = ch.service("CxCx", seed_for({5}, [&](const draws& d) { return c.d < 0 || d[0] == c.d; }));
    EXPECT_NE(r.screen.find(std::string(c.text)), std::string::npos) << c.rightlvl << " " << c.d;
    // The refusal costs nothing. With no time charged, "1000 minutes" shows three times: on entry
    // and after each reading. With 5 charged, 995 shows twice, once after each reading.
    EXPECT_NE(r.screen.find("You already tried that. Think of something else.\n\r\n\rPress any key..."),
              std::string::npos);
    // The screens after both readings show the time after the first.
    EXPECT_EQ(count(r.screen, "- " + std::to_string(1000 - c.minutes) + " minutes remaining"),
              c.minutes == 0 ? 3 : 2)
        << c.rightlvl << " " << c.d;
    EXPECT_EQ(ch.me().congsize, c.congsize) << c.rightlvl << " " << c.d;
    EXPECT_EQ(ch.me().svcfact, c.svcfact) << c.rightlvl << " " << c.d;
  }
}

TEST(Choir, SongsCarryOnUntilSilencedAndEachCostsFiveMinutes) {
  Church none(pastor());
  Result r = none.service("Dx");
  EXPECT_NE(r.screen.find("You don't have a choir!\n\r\n\r\n\rPress any key..."), std::string::npos);
  // With no choir both screens show 1000: nothing is charged.
  EXPECT_EQ(count(r.screen, "- 1000 minutes remaining"), 2);

  common::player p = pastor();
  p.choir = 3;
  Church ch(p);
  // 7 is rejected and asked again before 2 is sung; D0 later silences the choir.
  r = ch.service("D7\r2\rx" "D0\rx");
  EXPECT_NE(r.screen.find("What would you like the choir to sing?\n\r\n\r[0] Shut up choir\n\r"
                          "[1] Jesus Loves Me\n\r[2] Just as I am\n\r[3] Just as I Give\n\r"
                          "[4] I Only Masturbated\n\r\n\r>7\n\rThe choir director looks confused...>2"
                          "\n\r\n\rAh, that's a lovely song.\n\r\n\r\n\rPress any key..."),
            std::string::npos);
  // The song costs 5 minutes and is announced above the menu until silenced.
  EXPECT_NE(r.screen.find("- 995 minutes remaining *\n\r\n\r"
                          "                    The choir sings \"Just as I am\".\n\r\n\r[A]"),
            std::string::npos);
  EXPECT_NE(r.screen.find("\n\r\n\rThe Choir is now silent.\n\r\n\r\n\rPress any key..."), std::string::npos);
  // Silencing costs 5 more, 995 to 990, and the menu then has no song line.
  EXPECT_NE(r.screen.find("- 990 minutes remaining *\n\r\n\r[A]"), std::string::npos);
}

TEST(AltarCall, SongsBringKiddiesMembersMoneyOrLaughter) {
  struct call_case {
    int church, congsize, choir;
    char song;
    int k;  // the draw 0..church-1; k is that plus 2
    int congsize_after;
    float money_after;
    const char* text;
  };
  // Church 5 seats 50. 40 members, choir 8 and 3 newcomers make 51, so nobody joins; choir 7 makes
  // exactly 50, so all 3 join.
  const call_case cases[] = {
      {5, 40, 8, '2', 1, 40, 35000.0f,
       "3 glassy-eyed morons step forward, eager to give their hearts\n\rand minds to Geez-us.\n\r"
       "It's a real shame you don't have room for them\n\rin your church...\n\r"},
      {5, 40, 7, '2', 1, 43, 35000.0f, "Your church now has 3 new members!\n\r"},
      {20, 50, 2, '3', 2, 50, 35760.0f,
       "4 glassy-eyed morons step forward. As they reach the\n\raltar, they are overcome with an "
       "irresistable urge to\n\rgive-vuh! They leave $760 and return to their pews.\n\r\n\rPraise Gawd!\n\r"},
      {10, 50, 2, '1', 0, 50, 35000.0f,
       "As the choir sings Jesus Loves Me, you call the sinners\n\rto the altar to be healed-duh!\n\r"
       "3 little kiddies come forward. Since they don't have any\n\r"
       "money to give, you ignore them, although the little 6-year-old\n\r"
       "in the pink dress catches your eye for a moment.\n\r\n\r Pervert!\n\r\n\rPress any key..."},
      {10, 50, 2, '4', 0, 50, 35000.0f, "Unfortunately, they are too busy laughing.\n\r"},
  };
  for (const auto& c : cases) {
    common::player p = pastor(c.church, c.congsize);
    p.choir = static_cast<int16_t>(c.choir);
    Church ch(p);
    // Pins the altar call's one draw to k. The keys are E in silence, x, D with the song, x, E for
    // the real call, x, E again, x.
    const unsigned seed = seed_for({c.church}, [&](const draws& d) { return d[0] == c.k; });
    // Called in silence first, which does not use the call up; the second
    // call after the song only bores them.
    const Result r = ch.service(std::string("ExD") + c.song + "\rxExEx", seed);
    EXPECT_NE(r.screen.find("No one comes forward. Perhaps a little music would help...\n\r\n\r\n\rPress any key..."),
              std::string::npos);
    EXPECT_NE(r.screen.find(c.text), std::string::npos) << c.song << " " << c.church;
    EXPECT_NE(r.screen.find("You start to call the sinners to the altar to be healed-duh, then you\n\r"
                            "realize that you already did that. The congregation looks bored.\n\r"),
              std::string::npos);
    EXPECT_EQ(ch.me().congsize, c.congsize_after) << c.song << " " << c.church;
    // The 150 is the least offering passed when the service ends.
    EXPECT_EQ(ch.me().money, c.money_after + 150.0f) << c.song << " " << c.church;
  }
}

TEST(Begging, ForgivenessByExcuseAndRighteousness) {
  struct beg_case {
    int rightlvl;
    const char* answer;
    int scandal, after;
  };
  const beg_case cases[] = {
      {1000, "1", 8, 0},   {1000, "2", 8, 2},  {1000, "3", 8, 7},  {1000, "4", 8, 8},
      {199, "1", 8, 7},    {-199, "5", 8, 7},  {-1000, "4", 8, 2}, {-1000, "5", 12, 1},
      {-1000, "1", 3, 3},  {-1000, "\r6\r5", 3, 0},
  };
  for (const auto& c : cases) {
    common::player p = pastor();
    p.rightlvl = static_cast<int16_t>(c.rightlvl);
    p.scandal = static_cast<int16_t>(c.scandal);
    Church ch(p);
    const Result r = ch.service(std::string("F") + c.answer + "\rx");
    EXPECT_NE(r.screen.find(" OK, what excuse will you give your congregation?\n\r\n\r"
                            "[1] I was wrong. Please forgive me.\n\r"
                            "[2] It's all a lie, made up by a rival evangelist.\n\r"
                            "[3] I dunno. It just sorta happened...\n\r"
                            "[4] The Devil made me do it, and he's after your children!\n\r"
                            "[5] I only masturbated.\n\r\n\r>"),
              std::string::npos);
    EXPECT_NE(r.screen.find("You plead with the congregation. Think it'll do any good?"
                            "\n\r\n\rPress any key to continue the Lord's work..."),
              std::string::npos);
    // Begging costs 10 minutes whatever the result.
    EXPECT_NE(r.screen.find("- 990 minutes remaining"), std::string::npos);
    EXPECT_EQ(ch.me().scandal, c.after) << c.rightlvl << " " << c.answer;
  }
  Church clean(pastor());
  const Result r = clean.service("Fx");
  EXPECT_NE(r.screen.find("Beg forgiveness for what? You haven't done anything!\n\r\n\r\n\r"
                          "Press any key to continue the Lord's work..."),
            std::string::npos);
  // With no scandal nothing is asked or charged, so 1000 shows on both screens.
  EXPECT_EQ(count(r.screen, "- 1000 minutes remaining"), 2);
}

TEST(Begging, EmptyAndWrongAnswersAreAskedAgain) {
  common::player p = pastor();
  p.scandal = 1;
  Church ch(p);
  const Result r = ch.service("F\r0\r6\r3\rx");
  // The empty answer, 0 and 6 are each asked again; 3 takes the single scandal to 0.
  EXPECT_EQ(count(r.screen, "\n\rTry again (1-5) >"), 3);
  EXPECT_EQ(ch.me().scandal, 0);
}

TEST(Crying, TheOnionHandkerchiefWashesScandalsAway) {
  for (int wardrobe : {2, 3}) {
    common::player p = pastor();
    p.wardrobe = static_cast<int16_t>(wardrobe);
    p.scandal = 3;
    Church ch(p);
    const Result r = ch.service("Gx");
    // Wardrobe 3 clears all 3 scandals for 10 minutes; wardrobe 2 costs 2 minutes and keeps them.
    if (wardrobe == 3) {
      EXPECT_NE(r.screen.find("Holding the handkerchief to your eyes, the tears come\n\r"
                              "easily. You see some sympathetic faces in the crowd.\n\r\n\r\n\rPress any key..."),
                std::string::npos);
      EXPECT_NE(r.screen.find("- 990 minutes remaining"), std::string::npos);
      EXPECT_EQ(ch.me().scandal, 0);
    } else {
      EXPECT_NE(r.screen.find("Try as you might, you just can't bring tears to your eyes.\n\r\n\r\n\rPress any key..."),
                std::string::npos);
      EXPECT_NE(r.screen.find("- 998 minutes remaining"), std::string::npos);
      EXPECT_EQ(ch.me().scandal, 3);
    }
  }
}

TEST(Service, OwnStatisticsFromTheServiceAndTheMenuInColour) {
  common::player p = pastor();
  Church ch(p);
  // Writing a door32 file for Bob makes the run draw in colour, so the ANSI picture and colour
  // escapes appear.
  ch.dir.write_door32("Bob", 1);
  const Result r = ch.service("Hx");
  EXPECT_NE(r.screen.find(art("service.ans")), std::string::npos);
  EXPECT_NE(r.screen.find("You are \x1b[32mBob"), std::string::npos);
  // "[" bright green, the key bright cyan, the rest bright green.
  EXPECT_NE(r.screen.find("[\x1b[36mH\x1b[32m] View Your Stats\n\r"), std::string::npos);
}

}  // namespace
}  // namespace e2e
