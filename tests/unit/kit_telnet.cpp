// Telnet on the caller's socket: commands out of the keys, answers to the
// client's negotiations, 0xFF doubled on the way out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/telnet.h"

namespace {

// Telnet command bytes as chars, so they can be joined into std::string test data; IAC is 0xFF and
// opens every command.
constexpr char IAC = '\xff', DONT = '\xfe', DO = '\xfd', WONT = '\xfc', WILL = '\xfb', SB = '\xfa', SE = '\xf0',
               NOP = '\xf1', GA = '\xf9';
// Telnet option numbers, each sent as the third byte of a command.
constexpr char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

// Builds one three-byte command: IAC, then the verb, then the option.
std::string cmd(char verb, char option) { return {IAC, verb, option}; }

// The filter offers echo, suppress-go-ahead and binary from its side, and asks the client for
// suppress-go-ahead and binary.
TEST(KitTelnet, OpeningOffersEchoGoAheadAndBinary) {
  kit::telnet_filter t;
  EXPECT_EQ(t.opening(), cmd(WILL, ECHO) + cmd(WILL, SGA) + cmd(WILL, BINARY) + cmd(DO, SGA) + cmd(DO, BINARY));
}

TEST(KitTelnet, CommandsLeaveTheKeysAndAreAnswered) {
  // One case: the chunks are fed to decode in order, and the joined key bytes and replies must
  // equal `keys` and `reply`.
  struct row {
    const char* name;
    std::vector<std::string> chunks;  // as they arrive, after our opening
    std::string keys;
    std::string reply;
  } rows[] = {
      {"plain keys", {"ab\r\n"}, "ab\r\n", ""},
      {"CR NUL passes to the key reader", {std::string("a\r\0", 3)}, std::string("a\r\0", 3), ""},
      {"IAC IAC is one 0xFF", {std::string("a") + IAC + IAC + "b"}, "a\xff" "b", ""},
      {"agreement to our offers is not answered", {cmd(DO, ECHO) + cmd(DO, SGA) + cmd(WILL, BINARY) + "x"}, "x", ""},
      {"options we have no use for are refused",
       {cmd(WILL, NAWS) + "y" + cmd(DO, TTYPE)},
       "y",
       cmd(DONT, NAWS) + cmd(WONT, TTYPE)},
      {"subnegotiation dropped, IAC IAC and SE inside it too",
       {std::string("a") + IAC + SB + NAWS + '\0' + IAC + IAC + SE + '\x18' + IAC + SE + "b"},
       "ab",
       ""},
      {"command split across reads", {std::string("a") + IAC, std::string(1, DO), std::string(1, TTYPE) + "b"},
       "ab", cmd(WONT, TTYPE)},
      {"subnegotiation split across reads", {std::string("a") + IAC + SB + TTYPE, std::string("\0ANSI", 5) + IAC, SE + std::string("b")},
       "ab", ""},
      {"NOP and GA carry nothing", {std::string("a") + IAC + NOP + IAC + GA + "b"}, "ab", ""},
      {"echo turned off and on again",
       {cmd(DONT, ECHO) + cmd(DONT, ECHO) + cmd(DO, ECHO)},
       "",
       cmd(WONT, ECHO) + cmd(WILL, ECHO)},
      {"client stops binary: answered once",
       {cmd(WONT, BINARY) + cmd(WONT, BINARY) + cmd(WILL, BINARY)},
       "",
       cmd(DONT, BINARY) + cmd(DO, BINARY)},
  };
  for (const row& r : rows) {
    // Each case starts a new filter, so no negotiation state carries over from the case before.
    kit::telnet_filter t;
    // The opening is thrown away but still sent, so the filter knows its own offers; this is why a
    // client's DO ECHO after it gets no answer.
    t.opening();
    std::string keys;
    std::string reply;
    // decode returns the key bytes and appends any answers to `reply`; a command or subnegotiation
    // cut off at the end of a chunk must carry over to the next call.
    for (const std::string& chunk : r.chunks) keys += t.decode(chunk, reply);
    EXPECT_EQ(keys, r.keys) << r.name;
    EXPECT_EQ(reply, r.reply) << r.name;
  }
}

// escape is static and holds no negotiation state; it doubles 0xFF and leaves other high bytes
// such as 0xFE alone.
TEST(KitTelnet, OutputDoublesEvery0xFF) {
  EXPECT_EQ(kit::telnet_filter::escape("plain"), "plain");
  EXPECT_EQ(kit::telnet_filter::escape("\xff"), "\xff\xff");
  // The literal is split after "\xff\xff" so that 'b' is not read as a further hex digit of the
  // escape.
  EXPECT_EQ(kit::telnet_filter::escape("a\xff\xff" "b\xfe"), "a\xff\xff\xff\xff" "b\xfe");
}

}  // namespace
