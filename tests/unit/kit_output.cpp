// What the caller sees: colours, screen control and formatted text.

#include <gtest/gtest.h>

#include <string>

#include "kit/colour.h"
#include "kit/od.h"
#include "tests/unit/kit_testing.h"

namespace {

using kit_test::session;

TEST(KitColour, TransitionsSendOnlyWhatChanged) {
  struct row {
    int from, to;
    const char* sgr;
  } rows[] = {
      {-1, 0x07, "\x1b[0;37;40m"},       // unknown screen: everything
      {-1, 0x9f, "\x1b[0;1;5;37;44m"},   // blinking bright white on blue
      {0x07, 0x07, ""},                  // no change, no bytes
      {0x07, 0x01, "\x1b[34m"},          // PC blue is ANSI 34
      {0x07, 0x47, "\x1b[41m"},          // PC red background is ANSI 41
      {0x07, 0x63, "\x1b[36;43m"},       // cyan on brown
      {0x07, 0x0f, "\x1b[1m"},           // bright on
      {0x07, 0x87, "\x1b[5m"},           // blink on
      {0x02, 0x0e, "\x1b[1;33m"},        // bright on with a new colour
      {0x0f, 0x07, "\x1b[0;37;40m"},     // bright off: reset and re-send
      {0x8c, 0x0c, "\x1b[0;1;31;40m"},   // blink off keeps bright
      {0x9e, 0x1e, "\x1b[0;1;33;44m"},   // blink off keeps the background
  };
  for (const row& r : rows) {
    EXPECT_EQ(kit::ansi_colour(r.from, r.to), r.sgr) << std::hex << r.from << " -> " << r.to;
  }
}

TEST(KitColour, PcColoursMapToAnsiNumbers) {
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) {
    std::string d = std::to_string(ansi[pc]);
    EXPECT_EQ(kit::ansi_colour(-1, pc | pc << 4), "\x1b[0;3" + d + ";4" + d + "m") << pc;
  }
}

TEST(KitScreen, ColourClearAndCursorPerEmulation) {
  struct row {
    int emulation;
    bool colour_first;
    std::string bytes;
  } rows[] = {
      {0, true, "\f\r\n"},
      {0, false, "\f\r\n"},
      {1, true, "\x1b[0;1;33;44m\x1b[2J\x1b[H\x1b[0;1;33;44m\x1b[5;10H"},
      {1, false, "\x1b[2J\x1b[H\x1b[5;10H"},
      {4, true, "\x1b[0;1;33;44m\x1b[2J\x1b[H\x1b[0;1;33;44m\x1b[5;10H"},
      {2, true, "\x16\x01\x1e\f\x16\x01\x1e\x16\x08\x05\x0a"},
      {2, false, "\f\x16\x08\x05\x0a"},
  };
  for (const row& r : rows) {
    session s(r.emulation);
    if (r.colour_first) od_set_attrib(0x1e);
    od_clr_scr();
    od_set_cursor(5, 10);
    EXPECT_EQ(s.seen(), r.bytes) << "emulation " << r.emulation << (r.colour_first ? " with colour" : "");
  }
}

TEST(KitScreen, RepeatedAttributesAreSentOnce) {
  session s;
  od_set_attrib(0x07);
  od_set_attrib(0x07);
  od_set_attrib(0x0f);
  od_set_attrib(0x0f);
  od_set_attrib(0x07);
  EXPECT_EQ(s.seen(), "\x1b[0;37;40m\x1b[1m\x1b[0;37;40m");
}

// AVATAR: ^V^A sets the colour without blink, ^V^B adds blink; a colour
// already set is not sent again.
TEST(KitScreen, AvatarColourCodes) {
  session s(2);
  od_set_attrib(0x0e);
  od_set_attrib(0x0e);
  od_set_attrib(0x8c);
  od_set_attrib(0x0c);
  EXPECT_EQ(s.seen(), std::string("\x16\x01\x0e\x16\x01\x0c\x16\x02\x16\x01\x0c"));
}

// ASCII callers get no escape byte, whatever the game asks for.
TEST(KitScreen, AsciiGetsNoEscapeBytes) {
  session s(0);
  od_set_attrib(0x8e);
  od_disp_str("Hi");
  od_set_cursor(3, 4);
  od_clr_scr();
  od_set_attrib(0x0a);
  od_printf("%d", 7);
  EXPECT_EQ(s.seen(), "Hi\f\r\n7");
}

// The game's CP437 reaches a UTF-8 caller as UTF-8, codes untouched.
TEST(KitScreen, Cp437TextToAUtf8Caller) {
  for (bool utf8 : {false, true}) {
    session s(1, utf8);
    od_set_attrib(0x0e);
    od_disp_str("\xc9\xcd\xbb ");
    od_printf("%s %d\xf8", "caf\x82", 5);
    const std::string cp437 = "\x1b[0;1;33;40m\xc9\xcd\xbb caf\x82 5\xf8";
    const std::string utf = "\x1b[0;1;33;40m\u2554\u2550\u2557 caf\u00e9 5\u00b0";
    EXPECT_EQ(s.seen(), utf8 ? utf : cp437) << utf8;
  }
}

TEST(KitScreen, PrintfFormatsTextOfAnyLength) {
  session s;
  std::string long_text(5000, 'x');
  od_printf("%s|%d|%s", long_text.c_str(), 42, "end");
  od_disp_str("!");
  EXPECT_EQ(s.seen(), long_text + "|42|end!");
}

}  // namespace
