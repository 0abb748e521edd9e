// Many callers, one game: a caller who stops reading holds up nobody, a
// playing player is never deleted under his door, a freed slot receives
// nothing, and no text from a file reaches a screen raw.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using std::chrono::seconds;

const std::string kToAlley = kToMenu + "IE";

common::player with_money(const std::string& handle, float money) {
  common::player p = evangelist(handle);
  p.money = money;
  return p;
}

void set_days_away(const GameDir& dir, int slot, int days) {
  common::lastonxxx d = dir.days();
  d.days_since[slot] = static_cast<int16_t>(days);
  dir.set_days(d);
}

Result run_pbmaint(const GameDir& dir) { return run_program(dir, PBMAINT_BIN, {"--force"}, seconds(30)); }

// Message slots 0..n-1 all for slot `to`, each 64 characters long.
void queue_messages(const GameDir& dir, int n, int to) {
  auto texts = dir.read_bytes(common::kMessageFile.name);
  auto waits = dir.read_bytes(common::kRecipientFile.name);
  for (int i = 0; i < n; ++i) {
    common::message_text t;
    t.set("message " + std::to_string(1000 + i) + std::string(52, '.'));
    std::copy(t.bytes.begin(), t.bytes.end(), texts.begin() + i * common::kMessageSize);
    waits[i] = static_cast<uint8_t>(to);
  }
  dir.write_bytes(common::kMessageFile.name, texts);
  dir.write_bytes(common::kRecipientFile.name, waits);
}

// Stan's door writes 598 waiting messages (about 39 KB) to a pseudo-terminal
// nobody reads, far more than it buffers: the door stays blocked in a write.
// Meanwhile another caller logs in, pbmaint deletes a player, and a message
// is posted to Stan. When Stan reads on, he sees his messages, and only the
// ones shown are removed.
TEST(StalledCaller, HoldsUpNoOtherLoginAndNoMaintenanceRun) {
  GameDir dir;
  dir.add_player(1, "Stan", evangelist("Stan"));
  dir.add_player(2, "Carl", evangelist("Carl"));
  dir.add_player(3, "Gone", evangelist("Gone"));
  set_days_away(dir, 3, 14);
  constexpr int kWaiting = 598;
  queue_messages(dir, kWaiting, 1);

  PtyDoor stan(dir, {"/D" + dir.node(1, "Stan")}, {"PEWBR_FAST=1"});
  stan.type("xx");
  // Reading stops once his messages have begun to come: they were copied.
  ASSERT_TRUE(stan.wait_for("message 1000"));

  const auto start = std::chrono::steady_clock::now();
  Door carl(dir, {"/D" + dir.node(2, "Carl")});
  carl.type(kToMenu);
  const bool carl_in = carl.wait_for("Enter thy command >", seconds(20));
  // The figure for the record; no deadline is asserted beyond the one above.
  std::printf("another caller's login beside a stalled one: %.1f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  EXPECT_TRUE(carl_in) << "another caller's login waited for the stalled one";
  if (carl_in) {
    carl.type("Qyx");
    EXPECT_EQ(carl.finish().status, 0);
  } else {
    carl.kill_now();
  }

  const Result maint = run_pbmaint(dir);
  EXPECT_EQ(maint.status, 0) << "pbmaint waited for the stalled caller";
  EXPECT_TRUE(dir.names()[3].empty());

  dir.post(kWaiting, 1, "posted meanwhile");
  ASSERT_TRUE(stan.wait_for("All messages have been seen.", seconds(20)));
  stan.type("xQyx");
  EXPECT_EQ(stan.finish(), 0);
  EXPECT_NE(stan.screen().find("message " + std::to_string(1000 + kWaiting - 1)), std::string::npos);
  EXPECT_EQ(stan.screen().find("posted meanwhile"), std::string::npos);
  const auto waits = dir.recipients();
  for (int i = 0; i < kWaiting; ++i) ASSERT_EQ(waits[i], 0) << i;
  EXPECT_EQ(waits[kWaiting], 1);
  EXPECT_EQ(dir.message_text(kWaiting), "posted meanwhile");
}

// A login counts as a day played, however the visit ends.
TEST(DaysAway, ResetAtLoginEvenWhenTheCallerHangsUp) {
  GameDir dir;
  dir.add_caller(1, "Bob", evangelist("Bob"));
  set_days_away(dir, 1, 13);
  Door bob(dir, {"/D."});
  bob.type(kToMenu);
  ASSERT_TRUE(bob.wait_for("Enter thy command >"));
  EXPECT_EQ(bob.finish().status, 0);
  EXPECT_EQ(dir.days().days_since[1], 0);
}

// Gary sits at the menu, 14 days after his last finished visit, while
// pbmaint runs: he is not deleted, a newcomer gets a slot of his own, and
// Gary's purchase lands in Gary's record.
TEST(PresentPlayer, IsNotDeletedAndANewcomerNeverGetsHisSlot) {
  GameDir dir;
  dir.add_player(1, "Ann", evangelist("Ann"));
  dir.add_player(2, "Bob", evangelist("Bob"));
  dir.add_player(3, "Gary", with_money("Gary", 10000.0f));
  Door gary(dir, {"/D" + dir.node(3, "Gary")});
  gary.type(kToMenu);
  ASSERT_TRUE(gary.wait_for("Enter thy command >"));
  set_days_away(dir, 3, 14);

  EXPECT_EQ(run_pbmaint(dir).status, 0);
  EXPECT_EQ(dir.names()[3].str(), "Gary");

  Door nina(dir, {"/D" + dir.node(4, "Nina")});
  nina.type("xxNina\rxx");
  ASSERT_TRUE(nina.wait_for("Enter thy command >"));
  gary.type("IEDA50\r");
  ASSERT_TRUE(gary.wait_for("OK. You have purchased 50 traveller's checks."));
  EXPECT_EQ(gary.finish().status, 0);
  EXPECT_EQ(nina.finish().status, 0);

  const auto names = dir.names();
  int nina_slot = 0;
  for (int slot = common::kFirstSlot; slot <= common::kLastSlot; ++slot)
    if (names[slot].str() == "Nina") nina_slot = slot;
  EXPECT_NE(nina_slot, 0);
  EXPECT_NE(nina_slot, 3);
  EXPECT_EQ(dir.player(3).handle.str(), "Gary");
  EXPECT_EQ(dir.player(3).checks, 50);
  EXPECT_EQ(dir.player(nina_slot).checks, 0);
}

// A slot taken from its player behind the marks (here by hand) is not
// written by his door: the next change ends it with the data-file error.
TEST(PresentPlayer, ADoorWhoseSlotIsNoLongerHisEndsWithoutWriting) {
  GameDir dir;
  dir.add_player(3, "Gary", with_money("Gary", 10000.0f));
  Door gary(dir, {"/D" + dir.node(3, "Gary")});
  gary.type(kToMenu);
  ASSERT_TRUE(gary.wait_for("Enter thy command >"));
  dir.add_player(3, "Nina", evangelist("Nina"));
  gary.type("IEDA50\r");
  const Result r = gary.finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find("Error opening data files! Please inform your sysop."), std::string::npos);
  EXPECT_NE(r.errors.find("player slot 3 of pbusr.dat no longer holds this caller's name"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(dir.player(3), evangelist("Nina"));
}

// Bob (slot 1, with `money`) the caller, Carl in slot 3 on his last day
// away, Dan in slot 5: the next maintenance run deletes Carl.
void carl_about_to_go(const GameDir& dir, float money) {
  dir.add_caller(1, "Bob", with_money("Bob", money));
  dir.add_player(3, "Carl", evangelist("Carl"));
  dir.add_player(5, "Dan", evangelist("Dan"));
  set_days_away(dir, 3, 14);
}

// Carl is deleted while Bob names his sum: the wire is refused with the
// player question, and goes to the player Bob names then.
TEST(Wire, AFreedSlotReceivesNothing) {
  GameDir dir;
  carl_about_to_go(dir, 1000.0f);
  Door bob(dir, {"/D."});
  bob.type(kToAlley + "DB3\r");
  ASSERT_TRUE(bob.wait_for("Enter amount in hundreds of dollars (99 max) >"));
  EXPECT_EQ(run_pbmaint(dir).status, 0);
  ASSERT_TRUE(dir.names()[3].empty());
  bob.type("5\r");
  EXPECT_TRUE(bob.wait_for("5\n\r\n\rWhich player? >", seconds(10)));
  bob.type("5\r");
  EXPECT_TRUE(bob.wait_for("OK. The money has been sent."));
  EXPECT_EQ(bob.finish().status, 0);
  EXPECT_EQ(dir.player(3), common::blank_player());
  EXPECT_EQ(dir.player(5).money, 35500.0f);
  EXPECT_EQ(dir.player(1).money, 450.0f);
}

// Sabotage and spying aimed at a player whom maintenance deletes while the
// caller answers change nothing: no payment, no message, no record.
TEST(Deeds, AimedAtAFreedSlotChangeNothing) {
  struct deed {
    const char* name;
    std::string keys;     // up to the prompt where the slot is freed
    const char* prompt;
    std::string answer;
    const char* after;  // what the caller sees next
  };
  const deed deeds[] = {
      {"sabotage", kToMenu + "IB3\r", "Choose a Whore to do your dirty work", "1\r", "Press any key"},
      {"spying", kToMenu + "G", "\n\r\n\r>", "3\r", "]-Spy on another evangelist"},
  };
  for (const deed& d : deeds) {
    GameDir dir;
    carl_about_to_go(dir, 10000.0f);
    Door bob(dir, {"/D."});
    bob.type(d.keys);
    ASSERT_TRUE(bob.wait_for(d.prompt)) << d.name;
    const common::player before = dir.player(1);
    EXPECT_EQ(run_pbmaint(dir).status, 0) << d.name;
    ASSERT_TRUE(dir.names()[3].empty()) << d.name;
    const auto texts = dir.read_bytes(common::kMessageFile.name);
    const auto table = dir.read_bytes(common::kRecipientFile.name);
    bob.type(d.answer);
    EXPECT_TRUE(bob.wait_for(d.after)) << d.name;
    EXPECT_EQ(bob.finish().status, 0) << d.name;
    EXPECT_EQ(dir.player(3), common::blank_player()) << d.name;
    EXPECT_EQ(dir.player(1), before) << d.name;
    EXPECT_EQ(dir.read_bytes(common::kMessageFile.name), texts) << d.name;
    EXPECT_EQ(dir.read_bytes(common::kRecipientFile.name), table) << d.name;
  }
}

// What a caller is shown of a game whose texts hold `hostile`.
std::string shown_with(const std::string& hostile, int emulation) {
  GameDir dir;
  common::player ann = evangelist("Ann" + hostile);
  ann.church = 3;
  ann.congsize = 5;
  ann.churchnam.set("Holy" + hostile);
  dir.add_player(1, "Ann Able", ann);
  dir.write_door32("Ann Able", emulation);
  dir.add_player(2, "Bob Baker", evangelist("Bad" + hostile + "Bob"));
  dir.post(0, 1, "note" + hostile);
  dir.post(1, 1, "Bad" + hostile + "Bob spied on you.");
  const Result r = play(dir, kToMenu + "Bx" + "Lxx" + "Qyx");
  EXPECT_EQ(r.status, 0);
  return r.screen;
}

// A window title, a screen clear and cursor moves in a message, a handle
// and a church name, and the 8-bit CSI: each shows as '?', so the caller
// sees exactly what he would if the file held '?' there.
TEST(HostileText, ReachesTheScreenOnlyAsQuestionMarks) {
  const std::string hostile = "\x1b]0;title\x07\x1b[2J\x1b[10;10H\x1b[A\x9b" "5m";
  const std::string filtered = "?]0;title??[2J?[10;10H?[A?5m";
  for (const int emulation : {0, 1}) {
    const std::string screen = shown_with(hostile, emulation);
    EXPECT_EQ(screen, shown_with(filtered, emulation)) << "emulation " << emulation;
    EXPECT_NE(screen.find("note" + filtered), std::string::npos) << emulation;
    EXPECT_NE(screen.find("Holy" + filtered), std::string::npos) << emulation;
    EXPECT_NE(screen.find("Bad" + filtered + "Bob"), std::string::npos) << emulation;
    if (emulation != 0) continue;
    for (const char c : {'\x1b', '\x07', '\x9b'})
      EXPECT_EQ(screen.find(c), std::string::npos) << "byte " << int(static_cast<unsigned char>(c));
  }
}

// A drop file's text quoted in a set-up error reaches the sysop's log as
// '?' where it holds control bytes.
TEST(HostileText, DropFileTextOnStandardErrorIsEscaped) {
  GameDir dir;
  {
    std::ofstream out(dir.file("DOOR32.SYS"), std::ios::binary);
    out << "0\r\n0\r\n38400\r\nTest BBS\r\n7\r\nAnn\r\nAlias\r\n20\r\n"
        << "\x1b]0;title\x07\x1b[2J\x9b" "5m\r\n0\r\n1\r\n";
  }
  const Result r = play(dir, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("line 9 (time left) is not a number: \"?]0;title??[2J?5m\""),
            std::string::npos)
      << r.errors;
  for (const char c : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(r.errors.find(c), std::string::npos);
}

}  // namespace
}  // namespace e2e
