// What every program answers to --help and --version, and how each names an
// argument it refuses, whatever the game directory holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// Pairs the name each program must print in its usage and version lines with the path of the
// binary the harness runs.
struct Program {
  const char* name;
  std::string path;
};

const Program kPrograms[] = {
    {"pewbr", PEWBR_BIN}, {"pbmaint", PBMAINT_BIN}, {"pbreset", PBRESET_BIN}, {"pbscore", PBSCORE_BIN},
    {"pbleague", PBLEAGUE_BIN}};

// Help and version on standard output, status 0, the game untouched.
TEST(Arguments, EveryProgramAnswersHelpAndVersion) {
  // Every program gets the same checks; only the set of help spellings differs.
  for (const Program& p : kPrograms) {
    std::vector<std::string> helps{"--help"};
    // pewbr alone is also asked with -h and /?; the others get --help only.
    if (std::string(p.name) == "pewbr") helps = {"--help", "-h", "/?"};
    for (const std::string& help : helps) {
      // A fresh game directory for every request, so each snapshot comparison sees only what that
      // one run did.
      GameDir dir;
      const auto before = dir.snapshot();
      const Result r = run_program(dir, p.path, {help});
      EXPECT_EQ(r.status, 0) << p.name << " " << help;
      // rfind from position 0 can only match at the start, so standard output must begin with
      // "usage: ", the name and a space, such as "usage: pbreset ".
      EXPECT_EQ(r.screen.rfind(std::string("usage: ") + p.name + " ", 0), 0u) << r.screen;
      EXPECT_NE(r.screen.find("--version"), std::string::npos) << p.name;
      EXPECT_EQ(r.errors, "") << p.name << " " << help;
      // Asking for help must leave every file in the game directory as it was.
      EXPECT_EQ(dir.snapshot(), before) << p.name;
    }
    GameDir dir;
    const Result v = run_program(dir, p.path, {"--version"});
    EXPECT_EQ(v.status, 0) << p.name;
    // The whole of standard output is one line: for pbscore, "pbscore (Pewbrawl) " followed by
    // common::kVersion and a newline.
    EXPECT_EQ(v.screen, std::string(p.name) + " (Pewbrawl) " + common::kVersion + "\n");
    EXPECT_EQ(v.errors, "") << p.name;
  }
}

// A refused argument keeps the program's old text and status, and the last
// line of standard error names it (control bytes shown as '?').
TEST(Arguments, TheWrongArgumentIsNamedOnStandardError) {
  // One refused command line and everything the run must show for it.
  struct Case {
    std::string path;
    std::vector<std::string> args;
    int status;
    const char* screen;      // standard output, whole
    const char* first_line;  // the start of standard error
    const char* last_line;   // the end of standard error
  };
  // pewbr refuses with status 0 and its message on standard output; the other programs exit with
  // 2, print nothing there and start standard error with their usage. Each control byte in an
  // argument comes back as one '?', so "--bogus\x1b[2J" is named '--bogus?[2J'.
  const Case cases[] = {
      {PEWBR_BIN, {"x"}, 0, "Invalid command line parameter.\n", "pewbr: invalid argument 'x'\n",
       "pewbr: invalid argument 'x'\n"},
      {PEWBR_BIN, {"/Dx", "/Q"}, 0, "Invalid command line parameter.\n", "pewbr:",
       "pewbr: invalid argument '/Q'\n"},
      {PEWBR_BIN, {"/N0"}, 0, "Invalid command line parameter.\n", "pewbr:", "pewbr: invalid argument '/N0'\n"},
      {PBMAINT_BIN, {"--bogus\x1b[2J"}, 2, "", "usage: pbmaint", "pbmaint: unknown argument '--bogus?[2J'\n"},
      {PBMAINT_BIN, {"--quiet", "--quiet"}, 2, "", "usage: pbmaint",
       "pbmaint: repeated argument '--quiet'\n"},
      {PBMAINT_BIN, {"--version", "--force"}, 2, "", "usage: pbmaint",
       "pbmaint: argument to be given alone '--version'\n"},
      {PBRESET_BIN, {"--delete-days"}, 2, "", "usage: pbreset", "pbreset: no number after '--delete-days'\n"},
      {PBRESET_BIN, {"-f"}, 2, "", "usage: pbreset", "pbreset: unknown argument '-f'\n"},
      {PBRESET_BIN, {"--delete-days", "9\x07"}, 2, "", "pbreset:",
       "pbreset: --delete-days takes a number from 1 to 999, not '9?'\n"},
      {PBSCORE_BIN, {"--ansi", "--html"}, 2, "", "usage: pbscore",
       "pbscore: one format only (--ansi or --html), not also '--html'\n"},
      {PBSCORE_BIN, {"scores.html"}, 2, "", "usage: pbscore", "pbscore: unknown argument 'scores.html'\n"},
      {PBSCORE_BIN, {"--league", "--slots"}, 2, "", "usage: pbscore",
       "pbscore: --league lists boards, not slots: '--slots'\n"},
      {PBLEAGUE_BIN, {"send\x1b"}, 2, "", "usage: pbleague", "pbleague: unknown command 'send?'\n"},
      {PBLEAGUE_BIN, {"export", "now"}, 2, "", "usage: pbleague", "pbleague: unknown argument 'now'\n"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    const auto before = dir.snapshot();
    const Result r = run_program(dir, c.path, c.args);
    // The expected last line doubles as the failure label that tells the cases apart.
    const std::string last = c.last_line;
    EXPECT_EQ(r.status, c.status) << last;
    EXPECT_EQ(r.screen, c.screen) << last;
    // first_line is matched only as a prefix, and for some cases it is just the program name and a
    // colon.
    EXPECT_EQ(r.errors.rfind(c.first_line, 0), 0u) << r.errors;
    // Stops the case before the substr below, whose start would wrap around and throw if standard
    // error were shorter than the expected line.
    ASSERT_GE(r.errors.size(), last.size()) << r.errors;
    // Only the tail is compared, so any text may lie between the first and the last line.
    EXPECT_EQ(r.errors.substr(r.errors.size() - last.size()), last) << r.errors;
    // A refused argument must leave the game directory unchanged.
    EXPECT_EQ(dir.snapshot(), before) << last;
  }
}

}  // namespace
}  // namespace e2e
