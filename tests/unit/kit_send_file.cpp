// Display files: which variant goes to which caller, and what is sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/od.h"
#include "kit/send_file.h"
#include "tests/unit/kit_testing.h"

namespace {

using kit_test::temp_dir;

// Each row fills two fresh directories and asks find_display_file for a name, with an emulation
// number and the UTF-8 flag, then compares the full path it returns.
TEST(KitSendFile, PicksTheVariantTheCallerCanShow) {
  struct row {
    const char* name;
    std::vector<const char*> first;   // files in the first directory
    std::vector<const char*> second;  // files in the second
    const char* wanted;
    int emulation;
    const char* found;  // "1/x.ans": file in the first directory; "" none
    bool utf8 = false;
  } rows[] = {
      {"ANSI gets .ans", {"x.ans", "x.asc"}, {}, "x", 1, "1/x.ans"},
      {"ASCII gets .asc", {"x.ans", "x.asc"}, {}, "x", 0, "1/x.asc"},
      {"AVATAR gets .avt", {"x.rip", "x.avt", "x.ans", "x.asc"}, {}, "x", 2, "1/x.avt"},
      {"RIP gets .rip", {"x.rip", "x.avt", "x.ans", "x.asc"}, {}, "x", 3, "1/x.rip"},
      {"plainer when richer is missing", {"x.asc"}, {}, "x", 4, "1/x.asc"},
      {"nothing the caller can show", {"x.rip", "x.ans"}, {}, "x", 0, ""},
      {"RIP only for RIP callers", {"x.rip"}, {}, "x", 2, ""},
      {"RIP falls back to ANSI, not AVATAR", {"x.avt", "x.ans"}, {}, "x", 3, "1/x.ans"},
      {"max graphics takes AVATAR", {"x.avt", "x.ans"}, {}, "x", 4, "1/x.avt"},
      {"AVATAR falls back to ANSI", {"x.ans", "x.asc"}, {}, "x", 2, "1/x.ans"},
      {"UTF-8 caller: UTF-8 drawing first", {"x.ans", "x.utf8.ans"}, {}, "x", 1, "1/x.utf8.ans", true},
      {"UTF-8 drawing of a plainer variant", {"x.ans", "x.utf8.asc"}, {}, "x", 1, "1/x.ans", true},
      {"UTF-8 drawing in the second directory", {"x.ans"}, {"x.utf8.ans"}, "x", 1, "2/x.utf8.ans", true},
      {"UTF-8 drawing only for UTF-8 callers", {"x.utf8.ans"}, {}, "x", 1, ""},
      {"any letter case", {"X.ANS"}, {}, "x", 1, "1/X.ANS"},
      {"any letter case of the name", {"pbintro.ans"}, {}, "PBINTRO", 1, "1/pbintro.ans"},
      {"first directory first", {"x.ans"}, {"x.ans"}, "x", 1, "1/x.ans"},
      {"second directory", {}, {"x.ans"}, "x", 1, "2/x.ans"},
      {"richer variant in the second", {"x.asc"}, {"x.ans"}, "x", 1, "2/x.ans"},
      {"extension given: exactly that", {"x.ans", "x.asc"}, {}, "x.asc", 1, "1/x.asc"},
      {"extension given, even for ASCII", {"x.ans"}, {}, "x.ans", 0, "1/x.ans"},
      {"extension given, missing", {"x.asc"}, {}, "x.ans", 1, ""},
      {"nothing at all", {}, {}, "x", 1, ""},
  };
  for (const row& r : rows) {
    temp_dir one, two;
    // The contents "1" and "2" only tell the directories apart; the check compares paths, not what
    // the files hold.
    for (const char* f : r.first) one.write(f, "1");
    for (const char* f : r.second) two.write(f, "2");
    // The directories are searched in the order given, but a richer variant in the second still
    // beats a plainer one in the first, as the "richer variant in the second" row shows.
    std::string found = kit::find_display_file(r.wanted, r.emulation, r.utf8, {one.path, two.path});
    std::string expected;
    // The first character picks the directory and the rest is appended to it, so "2/x.ans" becomes
    // two.path + "/x.ans"; an empty found leaves expected empty, which is what a failed lookup
    // must return.
    if (*r.found != '\0') expected = (r.found[0] == '1' ? one.path : two.path) + (r.found + 1);
    EXPECT_EQ(found, expected) << r.name;
  }
}

TEST(KitSendFile, SendsBytesUpToCtrlZ) {
  temp_dir dir;
  // od_send_file is given only a bare name, so dir is made the working directory while here lives.
  kit_test::working_dir here(dir.path);
  std::string art;
  // Position 0, 7, 14 and so on gets ESC, and every other position gets 0xb0 + i % 3 (i = 1 gives
  // 0xb1), so the art never holds 0x1a itself.
  for (int i = 0; i < 9000; ++i) art += static_cast<char>(i % 7 == 0 ? 0x1b : 0xb0 + i % 3);
  // The appended Ctrl-Z ends the display, so the SAUCE trailer after it must never reach the
  // caller.
  dir.write("kit_test_screen.ans", art + "\x1a" + "SAUCE00 trailer");
  // The expected output is the .ans content alone, so the .asc beside it is not what this session
  // is sent.
  dir.write("kit_test_screen.asc", "plain");
  kit_test::session s;
  EXPECT_TRUE(od_send_file("kit_test_screen"));
  EXPECT_EQ(s.seen(), art);
}

// CP437 art is translated for a UTF-8 caller; art drawn in UTF-8 goes to
// him unchanged and to a CP437 caller as CP437.
TEST(KitSendFile, ArtInTheCallersCharacterSet) {
  const std::string cp437_box = "\x1b[1;37m\xc9\xcd\xbb\r\n\xc8\xcd\xbc \xb0\xdb";
  const std::string utf8_box = "\x1b[1;37m\u2554\u2550\u2557\r\n\u255a\u2550\u255d \u2591\u2588";
  struct row {
    const char* name;
    std::string art;
    bool utf8;
    std::string seen;
  } rows[] = {
      {"CP437 to a CP437 caller", cp437_box, false, cp437_box},
      {"CP437 to a UTF-8 caller", cp437_box, true, utf8_box},
      {"UTF-8 to a UTF-8 caller", utf8_box, true, utf8_box},
      {"UTF-8 to a CP437 caller", utf8_box, false, cp437_box},
      {"UTF-8 without a CP437 form", "\u20ac \u2554", false, "? \xc9"},
  };
  // Each row writes one .ans file and opens an ANSI session whose UTF-8 flag decides which
  // character set the caller must see; in the last row the euro sign, having no CP437 form,
  // arrives as '?'.
  for (const row& r : rows) {
    temp_dir dir;
    kit_test::working_dir here(dir.path);
    dir.write("kit_test_screen.ans", r.art);
    kit_test::session s(1, r.utf8);
    EXPECT_TRUE(od_send_file("kit_test_screen"));
    EXPECT_EQ(s.seen(), r.seen) << r.name;
  }
}

// The session is ASCII, so the bare name finds nothing it can show, and the named .asc does not
// exist; both calls return false and write nothing.
TEST(KitSendFile, MissingFileSendsNothing) {
  temp_dir dir;
  kit_test::working_dir here(dir.path);
  kit_test::session s(0);
  dir.write("kit_test_screen.ans", "ansi");
  EXPECT_FALSE(od_send_file("kit_test_screen"));
  EXPECT_FALSE(od_send_file("kit_test_missing.asc"));
  EXPECT_EQ(s.seen(), "");
}

}  // namespace
