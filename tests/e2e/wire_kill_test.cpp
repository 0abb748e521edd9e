// A wire under strace: the door is killed, or its write or flush fails, at
// each of its pwrite64 and fdatasync calls in turn; then the next program
// (pbscore) opens the game. The two players' records must be those from
// before the wire or those from after it, never a mix: the money wired is
// neither created nor lost.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// Bob (slot 1, $1000) wires $500 to Carl (slot 3) for $550, then hangs up.
const std::string kWire = kToMenu + "IE" + "DB3\r5\r";

std::string find_strace() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

struct outcome {
  int status;
  std::string errors;
  float bob;
  float carl;
};

// One wire with `inject` at the `n`th call of `syscall`, then pbscore.
outcome wire_with(const std::string& strace, const std::string& syscall, const std::string& inject,
                  int n) {
  GameDir dir;
  common::player bob = evangelist("Bob");
  bob.money = 1000.0f;
  dir.add_caller(1, "Bob", bob);
  dir.add_player(3, "Carl", evangelist("Carl"));
  Door door({strace, "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
             "inject=" + syscall + ":" + inject + ":when=" + std::to_string(n)},
            dir, {"/D."});
  door.type(kWire);
  const Result r = door.finish();
  const Result next = run_program(dir, PBSCORE_BIN, {});
  EXPECT_EQ(next.status, 0) << next.errors;
  return {r.status, r.errors, dir.player(1).money, dir.player(3).money};
}

TEST(WireKill, AWireKilledOrFailingAtAnyWriteOrFlushIsWholeOrUndone) {
  const std::string strace = find_strace();
  ASSERT_FALSE(strace.empty()) << "strace is needed to stop the door at a system call";
  const struct {
    std::string syscall, inject;
  } cases[] = {{"pwrite64", "signal=KILL"},
               {"fdatasync", "signal=KILL"},
               {"pwrite64", "error=ENOSPC"},
               {"fdatasync", "error=EIO"}};
  for (const auto& c : cases) {
    int tried = 0;
    int violations = 0;
    for (int n = 1;; ++n) {
      const outcome o = wire_with(strace, c.syscall, c.inject, n);
      const bool before = o.bob == 1000.0f && o.carl == 35000.0f;
      const bool after = o.bob == 450.0f && o.carl == 35500.0f;
      if (o.status == 0 && after) break;  // the call came after the wire, or never
      ++tried;
      if (!before && !after) ++violations;
      EXPECT_TRUE(before || after) << c.syscall << " " << c.inject << " at call " << n
                                   << ": Bob $" << o.bob << ", Carl $" << o.carl;
      if (c.inject.starts_with("error")) {
        // A failed write or flush is never success: set-up error status 1,
        // the cause on standard error.
        EXPECT_EQ(o.status, 1) << c.syscall << " at call " << n;
        EXPECT_NE(o.errors.find(c.inject == "error=EIO" ? "Input/output error"
                                                        : "No space left on device"),
                  std::string::npos)
            << o.errors;
      }
      ASSERT_LT(n, 40) << "the wire never completed";
    }
    std::printf("%s %s: %d points tried, %d violations\n", c.syscall.c_str(), c.inject.c_str(),
                tried, violations);
    EXPECT_GT(tried, 0) << c.syscall << " " << c.inject;
  }
}

}  // namespace
}  // namespace e2e
