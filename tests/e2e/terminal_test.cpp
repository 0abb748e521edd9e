// The door under a pseudo-terminal, as BBS hosts run it: hang-ups during a
// pause, and the terminal left as it was found.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

extern char** environ;

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr char kColourReset[] = "\x1b[0m";

// One door on the slave side of a pseudo-terminal; the test is the caller on
// the master side.
class PtyDoor {
 public:
  PtyDoor(const GameDir& dir, const std::vector<std::string>& args,
          const std::vector<std::string>& env) {
    std::vector<std::string> argv{PEWBR_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    std::vector<std::string> envs = env;
    envs.push_back("PEWBR_SEED=1");
    std::vector<char*> cenv;
    for (auto& e : envs) cenv.push_back(e.data());
    for (char** e = environ; *e != nullptr; ++e) cenv.push_back(*e);
    cenv.push_back(nullptr);
    const std::string path = dir.path();
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(path.c_str()) != 0) _exit(126);
      execve(cargs[0], cargs.data(), cenv.data());
      _exit(127);
    }
  }
  ~PtyDoor() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void type(const std::string& keys) {
    [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size());
  }
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (screen_.find(text) == std::string::npos) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= 0s || !read_some(std::chrono::duration_cast<std::chrono::milliseconds>(left)))
        return false;
    }
    return true;
  }
  // Reads the screen to its end (the door gone) and returns the exit status.
  int finish() {
    while (read_some(10s)) {
    }
    return reap(10s);
  }
  // The caller's modem drops: the master side closes.
  void hang_up() {
    close(master_);
    master_ = -1;
  }
  // The exit status, or -1 if the door still runs after `within`.
  int reap(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(10ms);
    }
  }
  pid_t pid() const { return pid_; }
  const std::string& screen() const { return screen_; }

 private:
  bool read_some(std::chrono::milliseconds timeout) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;  // EIO: the door has closed the terminal
    screen_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
};

// A BBS drops the line while the door sits in the intro's 5-second pause:
// the door ends at once, not when the pause is over.
TEST(Terminal, HangUpEndsAPauseAtOnce) {
  GameDir dir;
  dir.write_door32("Ann Able", 1);
  PtyDoor door(dir, {"/D."}, {"PEWBR_FAST=0"});
  ASSERT_TRUE(door.wait_for("Press any key..."));
  door.type("x");
  ASSERT_TRUE(door.wait_for("Play fair, tithe often"));
  door.hang_up();
  EXPECT_EQ(door.reap(2s), 0) << "still pausing after the hang-up";
}

// Whatever ends the visit, an ANSI caller's terminal gets its colours back.
TEST(Terminal, ColoursAreResetAtEveryExit) {
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string keys;  // to where the door is ended
    int signal;        // sent at the menu, 0 for none
  } rows[] = {
      {"the caller quits", {"/D."}, kToMenu + "Qyx", 0},
      {"the sysop stops the door", {"/D."}, kToMenu, SIGTERM},
      {"local play, quitting", {}, "Sysop Sam\r" + kToMenu + "Qyx", 0},
  };
  for (const row& c : rows) {
    GameDir dir;
    common::player bob = evangelist("Bob");
    if (c.args.empty()) {
      dir.add_player(1, "Sysop Sam", bob);
    } else {
      dir.add_caller(1, "Bob", bob);
      dir.write_door32("Bob", 1);
    }
    PtyDoor door(dir, c.args, {"PEWBR_FAST=1"});
    door.type(c.keys);
    if (c.signal != 0) {
      ASSERT_TRUE(door.wait_for("Enter thy command >")) << c.name;
      kill(door.pid(), c.signal);
    }
    EXPECT_EQ(door.finish(), 0) << c.name;
    const std::string& screen = door.screen();
    ASSERT_GE(screen.size(), 4u) << c.name;
    EXPECT_EQ(screen.substr(screen.size() - 4), kColourReset) << c.name << ": " << screen;
  }
}

}  // namespace
}  // namespace e2e
