// Deeds of several records under strace: the door is killed, or its write or
// flush fails, at each of its pwrite64 and fdatasync calls in turn; then the
// next program (pbscore) opens the game. Every data file must then be as
// before the deed or as after it, never a mix: a wire neither creates nor
// loses money, a sabotage's victim loses nothing without his message, God's
// broadcast reaches all or none.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using files = std::map<std::string, std::vector<uint8_t>>;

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

// A deed: the game it starts from, and the caller's keys, after which he
// hangs up.
struct deed {
  const char* name;
  std::function<void(const GameDir&)> set_up;
  std::string keys;
  unsigned seed;
};

const deed kDeeds[] = {
    // Bob ($1000) wires $500 to Carl for $550.
    {"wire",
     [](const GameDir& dir) {
       common::player bob = evangelist("Bob");
       bob.money = 1000.0f;
       dir.add_caller(1, "Bob", bob);
       dir.add_player(3, "Carl", evangelist("Carl"));
     },
     kToMenu + "IE" + "DB3\r5\r", 1},
    // Pete hires Diva against Vic: with this seed, a scandal.
    {"sabotage",
     [](const GameDir& dir) {
       dir.add_caller(1, "Pete", evangelist("Sneaky Pete"));
       dir.add_player(2, "Vic", evangelist("Victor"));
     },
     kToMenu + "IB2\r10\r", 3002},
    // Dee's day ends: her radio hours become members, with the message
    // that tells her; then Tom's TV hours become money, with his.
    {"radio at the day's end",
     [](const GameDir& dir) {
       common::player dee = evangelist("Dee");
       dee.church = 5;
       dee.plytime = 2;
       dee.radtime = 3;
       dir.add_caller(1, "Dee", dee);
     },
     kToMenu, 1},
    {"TV at the day's end",
     [](const GameDir& dir) {
       common::player tom = evangelist("Tom");
       tom.plytime = 2;
       tom.tvtime = 2;
       dir.add_caller(1, "Tom", tom);
     },
     kToMenu, 1},
    // Gil writes on the restroom's walls: the line and his shame.
    {"graffiti",
     [](const GameDir& dir) { dir.add_caller(1, "Gil", evangelist("Gil")); },
     kToMenu + "IDG" + "Repent!\r", 1},
    // Sue scrubs the walls: the clean walls and her reward.
    {"scrubbing the walls",
     [](const GameDir& dir) {
       dir.add_caller(1, "Sue", evangelist("Sue"));
       std::vector<uint8_t> walls = dir.read_bytes(common::kGraffitiFile.name);
       for (const int k : {0, 1}) std::memcpy(walls.data() + k * 160, "scrawl", 6);
       dir.write_bytes(common::kGraffitiFile.name, walls);
     },
     kToMenu + "IDI", 1},
    // Pete spies on Vic: his minutes and the message that names him.
    {"spying",
     [](const GameDir& dir) {
       dir.add_caller(1, "Pete", evangelist("Sneaky Pete"));
       dir.add_player(2, "Vic", evangelist("Victor"));
     },
     kToMenu + "G2\r", 1},
    // Sam, on the last street with a puny choir, displeases God: three
    // players with churches above the fifth street hear of it.
    {"God's broadcast",
     [](const GameDir& dir) {
       common::player sam = evangelist("Sam");
       sam.church = 99;
       sam.choir = 50;
       dir.add_caller(3, "Sam", sam);
       for (const int slot : {1, 7, 24}) {
         common::player p = evangelist(numbered("P", slot));
         p.church = 10;
         dir.add_player(slot, numbered("U", slot), p);
       }
     },
     "xxx", 1},
    // A first visit: the handle and the name.
    {"registration", [](const GameDir& dir) { dir.write_door32("Newcomer"); }, "xxHandy\r", 1},
};

struct run {
  int status;
  std::string errors;
  files after;
};

// The deed with `inject` at its syscall's call `n` (none when n is 0), then
// pbscore.
run deed_with(const deed& d, const std::string& strace, const std::string& syscall,
              const std::string& inject, int n, files& before) {
  GameDir dir;
  d.set_up(dir);
  before = dir.snapshot();
  std::vector<std::string> wrapper{strace, "-o", "/dev/null"};
  if (n > 0)
    wrapper.insert(wrapper.end(),
                   {"-e", "trace=" + syscall, "-e",
                    "inject=" + syscall + ":" + inject + ":when=" + std::to_string(n)});
  Door door(wrapper, dir, {"/D."}, d.seed);
  door.type(d.keys);
  const Result r = door.finish();
  const Result next = run_program(dir, PBSCORE_BIN, {});
  EXPECT_EQ(next.status, 0) << next.errors;
  return {r.status, r.errors, dir.snapshot()};
}

TEST(KillInADeed, ADeedKilledOrFailingAtAnyWriteOrFlushIsWholeOrUndone) {
  const std::string strace = find_strace();
  ASSERT_FALSE(strace.empty()) << "strace is needed to stop the door at a system call";
  const struct {
    std::string syscall, inject;
  } cases[] = {{"pwrite64", "signal=KILL"},
               {"fdatasync", "signal=KILL"},
               {"pwrite64", "error=ENOSPC"},
               {"fdatasync", "error=EIO"}};
  for (const deed& d : kDeeds) {
    files before;
    const run whole = deed_with(d, strace, "", "", 0, before);
    ASSERT_EQ(whole.status, 0) << d.name << ": " << whole.errors;
    ASSERT_NE(whole.after, before) << d.name << " changed nothing";
    for (const auto& c : cases) {
      int tried = 0;
      int violations = 0;
      for (int n = 1;; ++n) {
        const run r = deed_with(d, strace, c.syscall, c.inject, n, before);
        if (r.status == 0 && r.after == whole.after) break;  // the call came after the deed
        ++tried;
        const bool undone = r.after == before;
        if (!undone && r.after != whole.after) ++violations;
        EXPECT_TRUE(undone || r.after == whole.after)
            << d.name << ": " << c.syscall << " " << c.inject << " at call " << n
            << " left the files half-changed";
        if (c.inject.starts_with("error")) {
          // A failed write or flush is never success: a set-up error, its
          // cause on standard error.
          EXPECT_EQ(r.status, 1) << d.name << ": " << c.syscall << " at call " << n;
          EXPECT_NE(r.errors.find(c.inject == "error=EIO" ? "Input/output error"
                                                          : "No space left on device"),
                    std::string::npos)
              << r.errors;
        }
        ASSERT_LT(n, 40) << d.name << ": the deed never completed";
      }
      std::printf("%s, %s %s: %d points tried, %d violations\n", d.name, c.syscall.c_str(),
                  c.inject.c_str(), tried, violations);
      EXPECT_GT(tried, 0) << d.name << ": " << c.syscall << " " << c.inject;
    }
  }
}

}  // namespace
}  // namespace e2e
