// The caller's line on standard input and output, and the door's set-up:
// limits that hold whatever the caller sends or fails to read, and faults
// that are the sysop's to mend.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/shared_file.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A BBS host whose caller stops reading: his pseudo-terminal fills while the
// door redraws the menu for every key. Once the line has taken nothing for
// PEWBR_WRITE_TIMEOUT the door counts him gone: status 0, files whole, and
// the sysop can reset the game.
TEST(Line, ATerminalThatNeverReadsIsAHangUp) {
  GameDir dir;
  dir.add_caller(1, "Bob", evangelist("Bob"));
  dir.write_door32("Bob", 1);
  PtyDoor door(dir, {"/D."}, {"PEWBR_FAST=1", "PEWBR_WRITE_TIMEOUT=2", "PEWBR_INACTIVITY=5"});
  door.type(kToMenu);
  ASSERT_TRUE(door.wait_for("Enter thy command >"));
  const auto at_menu = dir.snapshot();
  // About a megabyte of menus; the terminal holds a few KiB.
  door.type(std::string(2000, '?'));
  const int status = door.reap(40s);
  EXPECT_EQ(status, 0) << "the door still runs, or ended otherwise";
  EXPECT_EQ(dir.snapshot(), at_menu);
  if (status >= 0) {
    const Result reset = run_program(dir, PBRESET_BIN, {"--force"});
    EXPECT_EQ(reset.status, 0) << reset.screen << reset.errors;
  }
}

// A caller at the menu on pipes, with a 4-second idle limit.
struct IdleAtMenu {
  IdleAtMenu() {
    dir.add_caller(1, "Bob", evangelist("Bob"));
    door = std::make_unique<Door>(dir, std::vector<std::string>{"/D."}, 1,
                                  std::vector<std::string>{"PEWBR_INACTIVITY=4"});
    door->type(kToMenu);
  }
  GameDir dir;
  std::unique_ptr<Door> door;
};

// `ESC [` and then a parameter digit again and again: a sequence that never
// ends is no key, and the idle limit still ends the visit. (A busy test
// machine may pause the digits for longer than the 50 ms after which a
// sequence counts as broken off; the digits after that are keys, the menu
// is drawn again, and the sequence starts afresh.)
TEST(Line, AnEscapeSequenceThatNeverEndsIsNoKey) {
  IdleAtMenu v;
  ASSERT_TRUE(v.door->wait_for("Enter thy command >"));
  bool ended = false;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  int menus = 0;  // the menus drawn when the sequence last started
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    const int now = count(v.door->screen(), "Enter thy command >");
    v.door->type(now > menus ? "\x1b[0" : "0");
    menus = now;
    ended = v.door->wait_for("Inactivity timeout.", 5ms);
  }
  EXPECT_TRUE(ended) << "still running after 60 s";
  EXPECT_EQ(v.door->finish().status, 0);
}

// Keys piped in during the intro's 5-second pause, far more than any caller
// types: the door keeps a few KiB of them and stays small.
TEST(Line, AFloodDuringThePauseKeepsTheDoorSmall) {
  GameDir dir;
  dir.write_door32("Ann Able", 1);
  Door door(dir, {"/D."}, 1, {"PEWBR_FAST=0"});
  ASSERT_TRUE(door.wait_for("Press any key..."));
  door.type("x");
  ASSERT_TRUE(door.wait_for("Play fair, tithe often"));
  const std::string flood(1 << 20, 'z');
  for (int mb = 0; mb < 48; ++mb) door.type(flood);
  ASSERT_TRUE(door.wait_for("Please choose a handle", 30s));
  const long peak = peak_memory_kib(door.pid());
  std::printf("flood of 48 MiB on standard input in the intro's pause: peak memory %ld KiB\n", peak);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 16 * 1024);
  EXPECT_EQ(door.finish().status, 0);
}

// A door waiting for a player file that another node holds sleeps in the
// system, yet a caller who hangs up meanwhile ends it at once: status 0.
TEST(Line, AHangUpEndsAWaitForAHeldFile) {
  GameDir dir;
  dir.write_door32("Ann Able");
  platform::SharedFile held;
  ASSERT_EQ(held.open(dir.file("pewbr.dat"), platform::Access::read, platform::Sharing::deny_read_write),
            platform::OpenResult::ok);
  Door door(dir, {"/D."}, 1, {"PEWBR_FAST=0"});
  door.type("xx");  // the intro, its pause, the notices
  ASSERT_TRUE(door.wait_for("0 Opening data files", 10s));
  door.close_keys();
  EXPECT_EQ(door.reap(5s), 0) << "still waiting after the hang-up";
}

// The door in `dir` with `keys` on its standard input, no descriptor but the
// three standard ones, and at most `limit` of them (as `ulimit -n`), with
// PEWBR_FAST=1 as its only setting.
Result run_with_descriptors(const GameDir& dir, const std::string& keys, int limit) {
  std::ofstream(dir.file("keys"), std::ios::binary) << keys;
  const std::string out = dir.path() + ".out";
  const std::string err = dir.path() + ".err";
  const std::string door = PEWBR_BIN;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(dir.file("keys").c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(dir.path().c_str()) != 0)
      _exit(126);
    close_range(3, ~0U, 0);
    const rlimit few = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_NOFILE, &few);
    char fast[] = "PEWBR_FAST=1";
    char* env[] = {fast, nullptr};
    execle(door.c_str(), door.c_str(), "/D.", static_cast<char*>(nullptr), env);
    _exit(127);
  }
  Result r{"", "", reap_within(pid, 30s)};
  std::ifstream o(out, std::ios::binary);
  r.screen.assign(std::istreambuf_iterator<char>(o), {});
  std::ifstream e(err, std::ios::binary);
  r.errors.assign(std::istreambuf_iterator<char>(e), {});
  unlink(out.c_str());
  unlink(err.c_str());
  return r;
}

// With too few file descriptors the door cannot work: a set-up error with
// the cause for the sysop, never a message that blames the game's files and
// status 0. With enough of them the visit goes on.
TEST(Line, TooFewFileDescriptorsIsASetUpError) {
  GameDir dir;
  dir.add_caller(1, "Bob", evangelist("Bob"));
  bool some_refused = false;
  for (int limit = 4; limit <= 12; ++limit) {
    const Result r = run_with_descriptors(dir, kToMenu, limit);
    const std::string context = "ulimit -n " + std::to_string(limit) + ": " + r.screen + r.errors;
    EXPECT_EQ(r.screen.find("Could not open data files"), std::string::npos) << context;
    if (r.status == 1) {
      some_refused = true;
      // Where the drop file itself cannot be opened, its own error names it.
      EXPECT_TRUE(r.errors.find("Too many open files") != std::string::npos ||
                  r.errors.find("DOOR32.SYS: cannot be opened") != std::string::npos)
          << context;
      EXPECT_NE(r.screen.find("This door is not set up correctly. Please tell the sysop."), std::string::npos)
          << context;
    } else {
      EXPECT_EQ(r.status, 0) << context;
      EXPECT_NE(r.screen.find("Enter thy command >"), std::string::npos) << context;
    }
  }
  EXPECT_TRUE(some_refused);
}

// Time below zero in the drop file is no time left: the caller is told at
// the first key wait, the door ends with status 0 and he never reaches the
// menu.
TEST(Line, NegativeTimeLeftIsNoneLeft) {
  GameDir dir;
  dir.add_caller(1, "Bob", evangelist("Bob"));
  dir.write_door32("Bob", 1, -1, -5);
  const auto before = dir.snapshot();
  const Result r = play(dir, kToMenu);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.screen.find("Your time on the BBS is used up. Returning you to the BBS."), std::string::npos);
  EXPECT_EQ(r.screen.find("Enter thy command >"), std::string::npos);
  EXPECT_EQ(dir.snapshot(), before);
}

}  // namespace
}  // namespace e2e
