#include "kit/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include "kit/telnet.h"
#include "platform/timing.h"

namespace kit {
namespace {

constexpr char kColourReset[] = "\x1b[0m";

termios saved_termios;
volatile std::sig_atomic_t raw_mode = 0;
volatile std::sig_atomic_t hung_up = 0;
volatile std::sig_atomic_t reset_colours = 0;
// Where the caller's colours are reset: standard output or his socket.
volatile std::sig_atomic_t caller_fd = STDOUT_FILENO;
// A hang-up signal writes a byte here, so a read waiting in poll() wakes even
// when the signal lands just before poll() starts.
int wake_fds[2] = {-1, -1};

// Async-signal-safe: the second hang-up signal calls it.
// A line that takes nothing gets nothing: the colours wait at most a second
// for room.
void restore_terminal() {
  if (reset_colours) {
    pollfd out = {caller_fd, POLLOUT, 0};
    if (poll(&out, 1, 1000) == 1 && (out.revents & POLLOUT) != 0) {
      [[maybe_unused]] ssize_t n = ::write(caller_fd, kColourReset, sizeof kColourReset - 1);
    }
    reset_colours = 0;
  }
  if (raw_mode) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raw_mode = 0;
  }
}

// The first signal only marks the line gone: the kit ends the program at its
// next read, write or wait, so the game is never cut off half-way through
// writing its files. A second signal means the door is stuck elsewhere.
void on_hangup(int) {
  if (hung_up) {
    restore_terminal();
    _exit(0);
  }
  hung_up = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_fds[1], "x", 1);
}

void enter_raw_mode() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_termios) != 0) return;
  termios raw = saved_termios;
  // Enter arrives as CR, and ^C, ^S, ^Q reach the game as keys.
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  // The caller gets the door's bytes as sent: no LF to CR LF on the way out.
  raw.c_oflag &= ~OPOST;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed ahead must survive.
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_mode = 1;
}

// False when the wake-up pipe cannot be made (no descriptors left).
bool catch_hangups() {
  // A write to a closed line then fails with EPIPE instead of killing us.
  std::signal(SIGPIPE, SIG_IGN);
  if (pipe2(wake_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_fds[0] = wake_fds[1] = -1;
    return false;
  }
  struct sigaction sa = {};
  sa.sa_handler = on_hangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR and sees the mark
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);
  return true;
}

// What the kit keeps of the caller's keys that the game has not taken yet,
// as a terminal's type-ahead does; more is dropped.
constexpr size_t kTypeAhead = 4096;
// At most this much is read from the line in one go; what arrives faster
// than the game takes it is dropped there.
constexpr size_t kReadAtOnce = size_t{1} << 20;

int ms_until(int64_t until) {
  return until < 0 ? kForever : static_cast<int>(std::clamp<int64_t>(until - platform::now_ms(), 0, INT_MAX));
}

// The caller on a pair of file descriptors: standard input and output, or
// both his socket. With `telnet` the socket's telnet commands are handled.
class line_terminal : public terminal {
 public:
  line_terminal(int in_fd, int out_fd, std::unique_ptr<telnet_filter> telnet, int write_timeout_ms)
      : in_fd_(in_fd), out_fd_(out_fd), telnet_(std::move(telnet)), write_timeout_ms_(write_timeout_ms) {}

  bool write(std::string_view bytes) override {
    return telnet_ ? send_all(telnet_filter::escape(bytes)) : send_all(bytes);
  }

  // The wait ends on time, whatever arrives that is not a key.
  int read_byte(int timeout_ms) override {
    const int64_t until = timeout_ms < 0 ? -1 : platform::now_ms() + timeout_ms;
    for (bool first = true;; first = false) {
      if (pos_ < in_.size()) return static_cast<unsigned char>(in_[pos_++]);
      if (hung_up || ended_) return kGone;
      const int left = ms_until(until);
      if ((left == 0 && !first) || !fill(left)) return kTimeout;
    }
  }

  bool pause(int ms) override {
    const int64_t until = platform::now_ms() + ms;
    for (;;) {
      if (hung_up || (ended_ && pos_ == in_.size())) return false;
      const int left = ms_until(until);
      if (left == 0) return true;
      fill(left);
    }
  }

  // The telnet offers go out first thing. A caller already gone is found at
  // the next write.
  void open() {
    if (telnet_) send_all(telnet_->opening());
  }

 private:
  // A line that takes nothing for the write timeout is a caller gone: his
  // client stopped reading or the connection hangs. A timer interrupts a
  // write that blocks, so the time is looked at even then.
  bool send_all(std::string_view bytes) {
    int64_t until = platform::now_ms() + write_timeout_ms_;
    while (!bytes.empty()) {
      if (hung_up) return false;
      const int left = ms_until(until);
      if (left == 0) return stuck();
      ssize_t n;
      {
        platform::interrupter tick(std::min(left, kWriteTickMs));
        n = ::write(out_fd_, bytes.data(), bytes.size());
      }
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        until = platform::now_ms() + write_timeout_ms_;
      } else if (n < 0 && errno == EAGAIN) {
        pollfd out = {out_fd_, POLLOUT, 0};
        poll(&out, 1, std::min(left, kWriteTickMs));
      } else if (!(n < 0 && errno == EINTR)) {
        return false;  // EPIPE, EIO, ECONNRESET: the caller is gone
      }
    }
    return true;
  }

  // Nothing more goes to a line that takes nothing, not even the colours at
  // the end.
  bool stuck() {
    reset_colours = 0;
    return false;
  }

  // Waits up to `timeout_ms` for the caller's bytes and keeps them; false
  // when the time passed without any. End of input marks the line ended.
  bool fill(int timeout_ms) {
    // Once input has ended only a signal can still arrive.
    pollfd fds[2] = {{ended_ ? -1 : in_fd_, POLLIN, 0}, {wake_fds[0], POLLIN, 0}};
    int ready = poll(fds, 2, timeout_ms);
    if (ready == 0) return false;
    if (ready < 0 || fds[0].revents == 0) return true;  // EINTR or a signal: look again
    in_.erase(0, pos_);
    pos_ = 0;
    // Everything waiting on the line is read, so that what the game cannot
    // take is dropped rather than taken later.
    for (size_t got = 0; got < kReadAtOnce;) {
      char buf[4096];
      ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n > 0) {
        keep(std::string_view(buf, static_cast<size_t>(n)));
        got += static_cast<size_t>(n);
      } else if (!(n < 0 && (errno == EINTR || errno == EAGAIN))) {
        ended_ = true;  // end of input, a closed socket, or EIO once the line dropped
        break;
      }
      // Only bytes already there: an end of input waits for the next read.
      int more = 0;
      if (n <= 0 || ended_ || ioctl(in_fd_, FIONREAD, &more) != 0 || more <= 0) break;
    }
    return true;
  }

  void keep(std::string_view bytes) {
    std::string reply;
    std::string keys = telnet_ ? telnet_->decode(bytes, reply) : std::string(bytes);
    const size_t room = kTypeAhead - std::min(kTypeAhead, in_.size() - pos_);
    in_.append(keys, 0, std::min(room, keys.size()));
    if (!reply.empty() && !send_all(reply)) ended_ = true;
  }

  static constexpr int kWriteTickMs = 1000;

  int in_fd_;
  int out_fd_;
  std::unique_ptr<telnet_filter> telnet_;
  int write_timeout_ms_;
  std::string in_;  // read from the caller, handed out from pos_
  size_t pos_ = 0;
  bool ended_ = false;
};

class steady : public clock {
 public:
  int64_t now_ms() override { return platform::now_ms(); }
};

}  // namespace

int prepare_stdio() {
  static const int failed = [] {
    const int err = catch_hangups() ? 0 : errno;
    enter_raw_mode();
    std::atexit(restore_terminal);
    return err;
  }();
  return failed;
}

std::unique_ptr<terminal> open_stdio(int write_timeout_ms) {
  prepare_stdio();
  return std::make_unique<line_terminal>(STDIN_FILENO, STDOUT_FILENO, nullptr, write_timeout_ms);
}

bool is_socket(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<terminal> open_socket(int fd, bool telnet, int write_timeout_ms) {
  prepare_stdio();
  caller_fd = fd;
  auto line = std::make_unique<line_terminal>(fd, fd, telnet ? std::make_unique<telnet_filter>() : nullptr,
                                              write_timeout_ms);
  line->open();
  return line;
}

void reset_colours_at_exit() { reset_colours = 1; }

clock& steady_clock() {
  static steady c;
  return c;
}

}  // namespace kit
