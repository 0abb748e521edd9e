// CP437 and UTF-8: the table, detection of UTF-8 art, and which callers get
// UTF-8.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kit/charset.h"

namespace {

// Each byte from 0x80 to 0xFF must become a multi-byte UTF-8 sequence that converts back to the
// same byte, and the set proves all 128 sequences differ, so no two CP437 bytes share a character.
TEST(KitCharset, EveryCp437ByteHasItsOwnCharacter) {
  std::set<std::string> seen;
  for (int b = 0x80; b <= 0xff; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = kit::cp437_to_utf8(one);
    ASSERT_GE(utf8.size(), 2u) << b;
    EXPECT_TRUE(kit::is_utf8_text(utf8)) << b;
    EXPECT_EQ(kit::utf8_to_cp437(utf8), one) << b;
    seen.insert(utf8);
  }
  EXPECT_EQ(seen.size(), 128u);
  // Bytes below 0x80, escape and DEL included, pass through unchanged.
  EXPECT_EQ(kit::cp437_to_utf8("\x1b[1mA\r\n\x7f"), "\x1b[1mA\r\n\x7f") << "ASCII and codes stay";
}

TEST(KitCharset, KnownCharacters) {
  struct row {
    char cp437;
    const char* utf8;
  } rows[] = {
      {'\xc9', "\u2554"}, {'\xcd', "\u2550"}, {'\xb0', "\u2591"}, {'\xdb', "\u2588"},
      {'\x82', "\u00e9"}, {'\x9c', "\u00a3"}, {'\xe1', "\u00df"}, {'\xff', "\u00a0"},
  };
  for (const row& r : rows) EXPECT_EQ(kit::cp437_to_utf8(std::string(1, r.cp437)), r.utf8) << r.utf8;
}

// is_utf8_text refuses pure ASCII, raw CP437 bytes, a sequence cut short at the end, an overlong
// form of slash and a UTF-16 surrogate; well-formed multi-byte text, four-byte characters
// included, is accepted.
TEST(KitCharset, TellsUtf8ArtFromCp437Art) {
  struct row {
    const char* name;
    std::string text;
    bool utf8;
  } rows[] = {
      {"ASCII only", "\x1b[1;33mHello\r\n", false},
      {"UTF-8 boxes", "\x1b[1m\u2554\u2550\u2557\r\n", true},
      {"CP437 boxes", "\x1b[1m\xc9\xcd\xbb\r\n", false},
      {"CP437 shades", "\xb0\xb1\xb2\xdb", false},
      {"CP437 accent before a letter", "caf\x82 ok", false},
      {"cut short at the end", "\u2554\xe2\x95", false},
      {"overlong slash", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"four-byte character", "\U0001F600", true},
  };
  for (const row& r : rows) EXPECT_EQ(kit::is_utf8_text(r.text), r.utf8) << r.name;
}

// A setting of utf8 or UTF-8 forces UTF-8 and cp437 forces CP437, while anything else counts as
// none. Without one, a BBS line gets CP437 and the local console follows the locale, LC_ALL before
// LC_CTYPE before LANG, skipping an empty variable and accepting UTF-8 in either spelling.
TEST(KitCharset, WhoGetsUtf8) {
  struct row {
    const char* name;
    const char* setting;
    bool local;
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  } rows[] = {
      {"local console, UTF-8 locale", nullptr, true, nullptr, nullptr, "en_US.UTF-8", true},
      {"local console, utf8 spelt small", nullptr, true, nullptr, nullptr, "de_DE.utf8", true},
      {"local console, C locale", nullptr, true, nullptr, nullptr, "C", false},
      {"local console, no environment", nullptr, true, nullptr, nullptr, nullptr, false},
      {"LC_ALL before LANG", nullptr, true, "C", nullptr, "en_US.UTF-8", false},
      {"LC_CTYPE before LANG", nullptr, true, nullptr, "C.UTF-8", "C", true},
      {"empty LC_ALL does not count", nullptr, true, "", nullptr, "C.UTF-8", true},
      {"BBS line ignores the locale", nullptr, false, nullptr, nullptr, "en_US.UTF-8", false},
      {"forced UTF-8 on a BBS line", "utf8", false, nullptr, nullptr, nullptr, true},
      {"forced UTF-8, other spelling", "UTF-8", false, nullptr, nullptr, "C", true},
      {"forced CP437 on a UTF-8 console", "cp437", true, nullptr, nullptr, "en_US.UTF-8", false},
      {"unknown setting: as if none", "latin1", true, nullptr, nullptr, "en_US.UTF-8", true},
  };
  for (const row& r : rows)
    EXPECT_EQ(kit::wants_utf8(r.setting, r.local, r.lc_all, r.lc_ctype, r.lang), r.utf8) << r.name;
}

}  // namespace
