// Waiting for a held file: a real door logs in while another process holds
// the player file alone for a few seconds. Printed:
//   - the door's CPU time per second of that wait (from
//     /proc/<pid>/schedstat), against the target of 2 ms;
//   - how long after the holder let go the door went on (its next screen
//     arriving on the caller's pipe).
// The door runs as on a BBS (no PEWBR_FAST), so its intro pause comes first.
//
//   build/bin/wait_bench [seconds] [door program]   (default: 10, the built pewbr)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fresh_game.h"
#include "common/files.h"
#include "platform/shared_file.h"

extern char** environ;

namespace {

using clk = std::chrono::steady_clock;

// Nanoseconds the process has run on a CPU.
int64_t cpu_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t ns = -1;
  in >> ns;
  if (ns < 0) throw std::runtime_error("no /proc/<pid>/schedstat");
  return ns;
}

// A process that holds the player file alone until its pipe closes.
pid_t hold_player_file(int& release) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[1]);
    close(ready[0]);
    platform::SharedFile f;
    if (f.open(common::kPlayerFile.name, platform::Access::read_write,
               platform::Sharing::deny_read_write) != platform::OpenResult::ok)
      _exit(1);
    [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
    char c;
    n = read(p[0], &c, 1);  // until the parent closes its end
    _exit(0);
  }
  close(p[0]);
  close(ready[1]);
  char c;
  if (read(ready[0], &c, 1) != 1) throw std::runtime_error("the holder could not open the file");
  close(ready[0]);
  release = p[1];
  return pid;
}

// The door on pipes; what it shows is read into `screen`.
struct door {
  pid_t pid = -1;
  int keys = -1;
  int screen_fd = -1;
  std::string screen;

  door(const std::string& program) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("/D."), nullptr};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("PEWBR_", 0) != 0) env.push_back(*e);
    env.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execve(program.c_str(), argv.data(), env.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    keys = in[1];
    screen_fd = out[0];
  }
  ~door() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(keys);
    close(screen_fd);
  }
  // Reads until `text` appears; false after 30 s without it.
  bool wait_for(const std::string& text) {
    const auto until = clk::now() + std::chrono::seconds(30);
    while (screen.find(text) == std::string::npos) {
      pollfd p{screen_fd, POLLIN, 0};
      if (clk::now() > until || poll(&p, 1, 100) < 0) return false;
      char buf[4096];
      const ssize_t n = (p.revents & (POLLIN | POLLHUP)) != 0 ? read(screen_fd, buf, sizeof buf) : 0;
      if (n < 0) return false;
      screen.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::string program = argc > 2 ? argv[2] : PEWBR_BIN;
  const bench::fresh_game game;
  const bench::working_dir in(game.dir());
  std::ofstream("DOOR32.SYS", std::ios::binary)
      << "0\r\n0\r\n38400\r\nBench BBS\r\n7\r\nBob\r\nBob\r\n20\r\n60\r\n1\r\n1\r\n";

  int release = -1;
  const pid_t holder = hold_player_file(release);
  door d(program);
  // Past the intro and its pause; the login then waits for the player file.
  if (write(d.keys, "xx", 2) != 2 || !d.wait_for("0 Opening data files")) {
    std::fprintf(stderr, "the door did not reach the login\n");
    return 1;
  }
  const int64_t cpu_before = cpu_ns(d.pid);
  const auto start = clk::now();
  usleep(static_cast<useconds_t>(seconds) * 1000000);
  const int64_t cpu_after = cpu_ns(d.pid);
  const double waited_s = std::chrono::duration<double>(clk::now() - start).count();
  const auto released = clk::now();
  close(release);
  waitpid(holder, nullptr, 0);
  const bool went_on = d.wait_for("Please choose a handle");
  const double after_ms = std::chrono::duration<double, std::milli>(clk::now() - released).count();

  const double per_s = static_cast<double>(cpu_after - cpu_before) / 1e6 / waited_s;
  std::printf("door waiting %.1f s for the held player file: %.2f ms CPU per second of waiting  target <= 2 ms %s\n",
              waited_s, per_s, per_s <= 2 ? "met" : "NOT MET");
  if (went_on) {
    std::printf("  went on %.2f ms after the holder let go (its next screen on the caller's pipe)\n", after_ms);
  } else {
    std::printf("  did NOT go on after the holder let go\n");
  }
  return went_on ? 0 : 1;
}
