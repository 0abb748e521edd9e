// Command line, key folding and ordinal endings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/frame/command_line.h"
#include "door/frame/text_helpers.h"
#include "kit/od.h"
#include "tests/unit/kit_testing.h"

namespace {

// One command line and what must follow from it: the return and the global valid both equal valid,
// node_on equals node unless node is -1, and od_control.info_path equals info_path.
struct command_case {
  std::vector<std::string> args;
  int valid;
  int node;  // -1: not checked
  const char* info_path;
};

// Order counts: /X after /D leaves the line invalid while /X before it does not, and /N keeps two
// digits at most, so /N300 gives node 30 and /N256 gives 25.
TEST(CommandLine, SwitchesDecideValidity) {
  const command_case cases[] = {
      {{}, 1, 1, ""},
      {{"x"}, 0, -1, ""},
      {{"/Dc:\\bbs"}, 1, -1, "c:\\bbs"},
      {{"-dc:\\bbs"}, 1, -1, "c:\\bbs"},
      {{"/D"}, 1, -1, ""},
      {{"/N"}, 0, 0, ""},
      {{"/N0"}, 0, 0, ""},
      {{"/Dc:\\bbs", "/N0"}, 1, 0, "c:\\bbs"},
      {{"/N7"}, 1, 7, ""},
      {{"/N300"}, 1, 30, ""},
      {{"/N256"}, 1, 25, ""},
      {{"/Dc:\\bbs", "/X"}, 0, -1, "c:\\bbs"},
      {{"/X", "/Dc:\\bbs"}, 1, -1, "c:\\bbs"},
      {{"x", "/N5"}, 1, 5, ""},
      {{"/N5", "/Dc:\\bbs", "/Q"}, 1, 5, "c:\\bbs"},
      {{"-n12"}, 1, 12, ""},
  };
  for (const auto& c : cases) {
    // The globals and the info path are reset first, so no case passes on what an earlier case
    // set.
    valid = 0;
    node_on = 0;
    od_set_info_path("");
    std::vector<char*> argv{const_cast<char*>("pewbr")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(read_command_line(static_cast<int>(argv.size()), argv.data()), c.valid) << label;
    EXPECT_EQ(valid, c.valid) << label;
    if (c.node >= 0) {
      EXPECT_EQ(node_on, c.node) << label;
    }
    EXPECT_EQ(od_control.info_path, c.info_path) << label;
  }
}

// A path is never cut: /D…/node12 cut to …/node1 would give node 12's caller
// node 1's player.
TEST(CommandLine, DropFilePathIsTakenWhole) {
  // A 66-character path ending in a node number, then a 5000-character one.
  for (const std::string& path : {std::string(59, 'p') + "/node12", std::string(5000, 'p')}) {
    EXPECT_EQ(parsecom(("/D" + path).c_str()), 1);
    EXPECT_EQ(od_control.info_path, path);
  }
}

// Only 0x61 to 0x7F fold, each down by 0x20: '{' becomes '[' and 0x7F becomes '_', while 0x60 and
// bytes from 0x80 up stay as they are.
TEST(Upcase, FoldsOnlyTheCodesAbove60h) {
  const std::pair<unsigned char, unsigned char> cases[] = {
      {'q', 'Q'}, {'Q', 'Q'}, {'1', '1'}, {0x60, 0x60}, {'{', '['}, {'|', '\\'},
      {'}', ']'}, {'~', '^'}, {0x7F, '_'}, {0x80, 0x80}, {0xE1, 0xE1}, {'a', 'A'}, {'z', 'Z'},
  };
  for (auto [in, out] : cases)
    EXPECT_EQ(static_cast<unsigned char>(upcase(static_cast<char>(in))), out) << int(in);
}

// 11, 12 and 13 take th though they end in 1, 2 and 3; 21 to 23 return to st, nd and rd.
TEST(Suffix, OrdinalEndings) {
  const std::pair<int, const char*> cases[] = {
      {1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {11, "th"}, {12, "th"}, {13, "th"},
      {21, "st"}, {22, "nd"}, {23, "rd"}, {99, "th"}, {0, "th"},  {10, "th"}, {14, "th"},
  };
  for (auto [street, ending] : cases) EXPECT_STREQ(ordinal_ending(street), ending) << street;
}

// read_num skips non-digits, honours backspace and keeps the first two digits: a4b2 gives 42, 5
// backspace 8 gives 8, 123 gives 12, and a bare return gives 0.
TEST(ReadNum, TwoDigitsAtMost) {
  const std::pair<const char*, int> cases[] = {
      {"\r", 0},   {"0\r", 0},  {"9\r", 9},     {"7\r", 7},  {"07\r", 7},
      {"99\r", 99}, {"42\r", 42}, {"a4b2\r", 42}, {"123\r", 12}, {"5\b8\r", 8},
  };
  for (auto [typed, number] : cases) {
    kit_test::session s;
    s.line.type(typed);
    EXPECT_EQ(read_num(), number) << typed;
  }
}

TEST(Suffix, WrittenRightAfterTheNumber) {
  kit_test::session s(0);
  od_printf("You are at %d", 23);
  // suffix writes only the ending, straight after the number already printed.
  suffix(23);
  EXPECT_EQ(s.seen(), "You are at 23rd");
}

}  // namespace
