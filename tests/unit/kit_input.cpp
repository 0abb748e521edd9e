// What the caller types: keys, lines, idle time and hang-ups.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/od.h"
#include "platform/timing.h"
#include "tests/unit/kit_testing.h"

namespace {

using kit_test::end_status;
using kit_test::session;

// A script for the line: bytes, with '|' standing for a read that times out.
void script(kit_test::fake_terminal& line, std::string_view bytes) {
  for (char c : bytes) {
    if (c == '|') {
      line.idle();
    } else {
      line.type(std::string_view(&c, 1));
    }
  }
}

// A UTF-8 caller's characters arrive as CP437; those CP437 lacks, and
// broken sequences, are dropped without taking the key after them.
TEST(KitKeys, BytesBecomeKeys) {
  struct row {
    const char* name;
    std::string typed;
    std::vector<int> keys;
    bool utf8 = false;
  } rows[] = {
      {"typed ahead, in order", "ab1", {'a', 'b', '1'}},
      {"CR LF is one Enter", "a\r\nb", {'a', '\r', 'b'}},
      {"CR NUL is one Enter", std::string("\r\0b", 3), {'\r', 'b'}},
      {"LF late after CR", "\r|\nb", {'\r', 'b'}},
      {"lone LF is Enter", "\nb", {'\r', 'b'}},
      {"LF LF is two Enters", "\n\n", {'\r', '\r'}},
      {"CR CR LF is two Enters", "\r\r\nb", {'\r', '\r', 'b'}},
      {"cursor key swallowed", "\x1b[Ax", {'x'}},
      {"CSI with parameters swallowed", "\x1b[1;5Cy", {'y'}},
      {"SS3 function key swallowed", "\x1bOPz", {'z'}},
      {"Delete key swallowed", "\x1b[3~x", {'x'}},
      {"lone ESC", "\x1b|q", {27, 'q'}},
      {"ESC then a letter", "\x1bq", {27, 'q'}},
      {"ESC ESC", "\x1b\x1b|", {27, 27}},
      {"Enter cuts a sequence short", "\x1b[1\r", {'\r'}},
      {"sequence cut by a pause", "\x1b[1|x", {'x'}},
      {"bytes above 127 pass", "\x82\xff", {0x82, 0xff}},
      {"UTF-8: two-byte letter", "\u00e9x", {0x82, 'x'}, true},
      {"UTF-8: three-byte box", "\u2554\u2588", {0xc9, 0xdb}, true},
      {"UTF-8: no CP437 form", "\u20ac\U0001F600y", {'y'}, true},
      {"UTF-8: cut short by a key", "\xc3y", {'y'}, true},
      {"UTF-8: cut short by a pause", "\xe2\x95|z", {'z'}, true},
      {"UTF-8: stray continuation byte", "\x80\xbfq", {'q'}, true},
      {"UTF-8: overlong form", "\xc0\xafq", {'q'}, true},
  };
  for (const row& r : rows) {
    session s(1, r.utf8);
    script(s.line, r.typed);
    std::vector<int> keys;
    for (size_t i = 0; i < r.keys.size(); ++i) keys.push_back(static_cast<unsigned char>(od_get_key(true)));
    EXPECT_EQ(keys, r.keys) << r.name;
    EXPECT_TRUE(s.line.input.empty()) << r.name << ": bytes left over";
  }
}

TEST(KitKeys, NoWaitReturnsZeroUntilAKeyComes) {
  session s;
  script(s.line, "|k");
  EXPECT_EQ(od_get_key(false), '\0');
  EXPECT_EQ(od_get_key(false), 'k');
}

TEST(KitKeys, InputStrFiltersLimitsAndEchoes) {
  struct row {
    int max;
    unsigned char lo, hi;
    const char* typed;
    const char* result;
    const char* echo;
  } rows[] = {
      {10, ' ', '~', "Bob\r", "Bob", "Bob"},
      {10, ' ', '~', "\r", "", ""},
      {10, '0', '9', "1a2 3\r", "123", "123"},
      {3, ' ', '~', "abcdef\r", "abc", "abc"},
      {10, ' ', '~', "ab\bc\x7f\x7f" "d\r", "d", "ab\b \bc\b \b\b \bd"},
      {10, ' ', '~', "\b\x7fx\r", "x", "x"},
      {2, ' ', '~', "abc\bd\r", "ad", "ab\b \bd"},
      {10, ' ', '~', "a\x1b[Db\r\n", "ab", "ab"},
  };
  for (const row& r : rows) {
    session s;
    s.line.type(r.typed);
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    od_input_str(buf, r.max, r.lo, r.hi);
    EXPECT_STREQ(buf, r.result) << r.typed;
    EXPECT_EQ(s.seen(), r.echo) << r.typed;
  }
}

int exit_calls = 0;
void count_exit() {
  ++exit_calls;
  od_disp_str("[saved]");
}

// A session whose od_before_exit counts its calls and says "[saved]".
struct timed_session : session {
  timed_session(long inactivity, int minutes) {
    exit_calls = 0;
    od_control.od_before_exit = count_exit;
    od_control.od_inactivity = inactivity;
    od_control.user_timelimit = minutes;
    start();
  }
};

TEST(KitIdle, WarningComesBeforeTheLimit) {
  struct row {
    long limit;
    int64_t warn_ms;
  } rows[] = {{300, 240000}, {60, 30000}, {10, 5000}};
  for (const row& r : rows) {
    timed_session s(r.limit, 0);
    script(s.line, "|x");
    EXPECT_EQ(od_get_key(true), 'x');
    EXPECT_EQ(s.clk.now, r.warn_ms) << r.limit;
    EXPECT_NE(s.seen(), "") << r.limit;
    EXPECT_EQ(exit_calls, 0);
  }
}

TEST(KitIdle, NoWarningWhenAKeyComesInTime) {
  timed_session s(300, 0);
  script(s.line, "x");
  EXPECT_EQ(od_get_key(true), 'x');
  EXPECT_EQ(s.seen(), "");
}

TEST(KitIdle, LimitEndsTheDoorThroughOdExit) {
  std::string warning;
  {
    timed_session s(300, 0);
    script(s.line, "|x");
    od_get_key(true);
    warning = s.seen();
  }
  timed_session s(300, 0);
  script(s.line, "||");
  EXPECT_EQ(end_status([] { od_get_key(true); }), 0);
  EXPECT_EQ(s.clk.now, 300000);
  EXPECT_EQ(exit_calls, 1);
  // The warning, a parting line, then what od_before_exit wrote.
  const std::string& seen = s.line.output;
  ASSERT_GT(seen.size(), warning.size() + 7);
  EXPECT_EQ(seen.substr(0, warning.size()), warning);
  EXPECT_EQ(seen.substr(seen.size() - 7), "[saved]");
}

TEST(KitIdle, EveryKeyRestartsTheIdleTime) {
  timed_session s(300, 0);
  script(s.line, "|a|b\r");
  char buf[8];
  EXPECT_EQ(end_status([&] { od_input_str(buf, 5, ' ', '~'); }), std::nullopt);
  EXPECT_STREQ(buf, "ab");
  EXPECT_GT(s.clk.now, 300000);
}

// Bytes that never make a key, arriving every 20 ms, neither restart the
// idle time nor stretch the BBS time: an escape sequence that never ends,
// and a cursor key after another.
TEST(KitIdle, WhatIsNotAKeyDoesNotKeepTheCallerOn) {
  struct row {
    const char* name;
    long idle;
    int minutes;
    std::string first, every;
    int64_t ends_at;
    const char* told;
  } rows[] = {
      {"ESC [ then digits", 4, 0, "\x1b[", "0", 4000, "Inactivity timeout"},
      {"cursor keys", 4, 0, "", "\x1b[A", 4000, "Inactivity timeout"},
      {"digits through the BBS time", 0, 1, "\x1b[", "0", 60000, "time on the BBS is used up"},
  };
  for (const row& r : rows) {
    timed_session s(r.idle, r.minutes);
    s.line.ms_per_byte = 20;
    s.line.type(r.first);
    for (int k = 0; k < 10000; ++k) s.line.type(r.every);
    EXPECT_EQ(end_status([] { od_get_key(true); }), 0) << r.name;
    EXPECT_EQ(exit_calls, 1) << r.name << ": ended by the hang-up, not the limit";
    EXPECT_GE(s.clk.now, r.ends_at) << r.name;
    EXPECT_LE(s.clk.now, r.ends_at + 100) << r.name;
    EXPECT_NE(s.line.output.find(r.told), std::string::npos) << r.name;
  }
}

TEST(KitTimeLimit, BbsTimeRunningOutEndsTheDoor) {
  timed_session s(0, 2);
  script(s.line, "a||");
  EXPECT_EQ(od_get_key(true), 'a');
  EXPECT_EQ(end_status([] { od_get_key(true); }), 0);
  EXPECT_EQ(s.clk.now, 120000);
  EXPECT_EQ(exit_calls, 1);
}

// A waiting caller is told at 5, 2 and 1 minutes left; one who was busy
// past several marks hears only the latest, at his next key wait.
TEST(KitTimeLimit, WarningsAtFiveTwoAndOneMinutes) {
  struct row {
    const char* name;
    int minutes;
    int64_t busy_ms;  // spent before the first key wait
    std::vector<std::string> told;
  } rows[] = {
      {"waiting all along", 10, 0, {"5 minutes", "2 minutes", "1 minute "}},
      {"busy past 5 and 2", 10, 8 * 60000 + 1, {"2 minutes", "1 minute "}},
      {"starts with 3 left", 3, 0, {"2 minutes", "1 minute "}},
      {"starts with 5 left", 5, 0, {"5 minutes", "2 minutes", "1 minute "}},
  };
  for (const row& r : rows) {
    timed_session s(0, r.minutes);
    s.clk.now += r.busy_ms;
    script(s.line, "||||||");
    EXPECT_EQ(end_status([] { od_get_key(true); }), 0) << r.name;
    EXPECT_EQ(s.clk.now, r.minutes * 60000) << r.name;
    const std::string& seen = s.line.output;
    size_t at = 0;
    for (const std::string& t : r.told) {
      at = seen.find("You have " + t, at);
      EXPECT_NE(at, std::string::npos) << r.name << ": " << t << " in " << seen;
    }
    EXPECT_EQ(kit_test::count(seen, "You have "), static_cast<int>(r.told.size())) << r.name << ": " << seen;
    EXPECT_NE(seen.find("time on the BBS is used up"), std::string::npos) << r.name;
  }
}

TEST(KitHangUp, CallerGoneEndsAtOnceWithoutSaving) {
  struct row {
    const char* name;
    void (*op)();
    bool broken;
  } rows[] = {
      {"end of input waiting for a key", [] { od_get_key(true); }, false},
      {"end of input polling", [] { od_get_key(false); }, false},
      {"end of input in a line", [] { char b[8]; od_input_str(b, 5, ' ', '~'); }, false},
      {"failed write", [] { od_disp_str("more"); od_flush(); }, true},
      {"hang-up in a pause", [] { od_sleep(5000); }, false},
      {"hang-up in a retry wait", [] { platform::retry_wait_ms(500); }, false},
  };
  for (const row& r : rows) {
    timed_session s(300, 10);
    od_disp_str("before");
    od_flush();
    s.line.broken = r.broken;
    EXPECT_EQ(end_status(r.op), 0) << r.name;
    EXPECT_EQ(exit_calls, 0) << r.name;
    EXPECT_EQ(s.line.output, "before") << r.name;
  }
}

int settle_calls = 0;
bool settled = false;
// What a door settles for a caller who left: it waits for a file on the way
// and writes a line nobody will see.
void settle() {
  ++settle_calls;
  platform::retry_wait_ms(2);
  od_disp_str("unseen");
  settled = true;
}

// A caller who leaves before the door's end, by hanging up or by his time or
// the idle limit, has what he left settled, once and whole; an end the door
// makes itself settles nothing.
TEST(KitHangUp, WhatTheCallerLeftIsSettledOnceOnAnEarlyEndOnly) {
  struct row {
    const char* name;
    int minutes;       // BBS time
    const char* keys;  // '|' a read that times out
    bool broken;
    void (*op)();
    int settlements;
  } rows[] = {
      {"end of input waiting for a key", 10, "", false, [] { od_get_key(true); }, 1},
      {"end of input in a line", 10, "ab", false, [] { char b[8]; od_input_str(b, 5, ' ', '~'); }, 1},
      {"failed write", 10, "", true, [] { od_disp_str("more"); od_flush(); }, 1},
      {"hang-up in a pause", 10, "", false, [] { od_sleep(5000); }, 1},
      {"hang-up in a retry wait", 10, "", false, [] { platform::retry_wait_ms(500); }, 1},
      {"idle limit", 0, "||", false, [] { od_get_key(true); }, 1},
      {"BBS time used up", 4, "||||||||", false, [] { od_get_key(true); }, 1},
      {"the door's own end", 10, "", false, [] { od_exit(0, false); }, 0},
  };
  for (const row& r : rows) {
    timed_session s(300, r.minutes);
    od_control.od_on_hangup = settle;
    settle_calls = 0;
    settled = false;
    script(s.line, r.keys);
    s.line.broken = r.broken;
    EXPECT_EQ(end_status(r.op), 0) << r.name;
    EXPECT_EQ(settle_calls, r.settlements) << r.name;
    EXPECT_EQ(settled, r.settlements == 1) << r.name;
    EXPECT_EQ(s.line.output.find("unseen"), std::string::npos) << r.name;
    if (r.keys[0] == '|') {
      EXPECT_NE(s.line.output.find("Returning you to the BBS."), std::string::npos) << r.name;
    }
  }
}

// A settlement that would wait for a key ends the door there instead, without
// being run again.
TEST(KitHangUp, SettlementNeverWaitsForTheCaller) {
  timed_session s(300, 10);
  settle_calls = 0;
  od_control.od_on_hangup = [] {
    ++settle_calls;
    od_get_key(true);
    settled = true;
  };
  settled = false;
  script(s.line, "k");
  EXPECT_EQ(od_get_key(true), 'k');
  EXPECT_EQ(end_status([] { od_get_key(true); }), 0);
  EXPECT_EQ(settle_calls, 1);
  EXPECT_FALSE(settled);
}

// The caller sees everything written before the door pauses or waits for a
// file, and the wait takes its full time while he stays.
TEST(KitWait, PendingOutputIsSentBeforeEveryWait) {
  timed_session s(300, 10);
  script(s.line, "k");
  od_disp_str("Waiting for disk access");
  platform::retry_wait_ms(500);
  od_disp_str(" and a pause");
  od_sleep(3000);
  ASSERT_EQ(s.line.output_at_pause.size(), 2u);
  EXPECT_EQ(s.line.output_at_pause[0], "Waiting for disk access");
  EXPECT_EQ(s.line.output_at_pause[1], "Waiting for disk access and a pause");
  EXPECT_EQ(s.clk.now, 3500);
  EXPECT_EQ(od_get_key(true), 'k');
}

}  // namespace
