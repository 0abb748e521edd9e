#include "kit/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "kit/telnet.h"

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
void restore_terminal() {
  if (reset_colours) {
    [[maybe_unused]] ssize_t n = ::write(caller_fd, kColourReset, sizeof kColourReset - 1);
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

void catch_hangups() {
  // A write to a closed line then fails with EPIPE instead of killing us.
  std::signal(SIGPIPE, SIG_IGN);
  if (pipe2(wake_fds, O_NONBLOCK | O_CLOEXEC) != 0) wake_fds[0] = wake_fds[1] = -1;
  struct sigaction sa = {};
  sa.sa_handler = on_hangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR and sees the mark
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The caller on a pair of file descriptors: standard input and output, or
// both his socket. With `telnet` the socket's telnet commands are handled.
class line_terminal : public terminal {
 public:
  line_terminal(int in_fd, int out_fd, std::unique_ptr<telnet_filter> telnet)
      : in_fd_(in_fd), out_fd_(out_fd), telnet_(std::move(telnet)) {}

  bool write(std::string_view bytes) override {
    return telnet_ ? send_all(telnet_filter::escape(bytes)) : send_all(bytes);
  }

  int read_byte(int timeout_ms) override {
    for (;;) {
      if (pos_ < in_.size()) return static_cast<unsigned char>(in_[pos_++]);
      if (hung_up || ended_) return kGone;
      if (!fill(timeout_ms)) return kTimeout;
    }
  }

  bool pause(int ms) override {
    const int64_t until = now_ms() + ms;
    for (;;) {
      if (hung_up || (ended_ && pos_ == in_.size())) return false;
      const int64_t left = until - now_ms();
      if (left <= 0) return true;
      fill(static_cast<int>(left));
    }
  }

  // The telnet offers go out first thing. A caller already gone is found at
  // the next write.
  void open() {
    if (telnet_) send_all(telnet_->opening());
  }

 private:
  bool send_all(std::string_view bytes) {
    while (!bytes.empty()) {
      if (hung_up) return false;
      ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd out = {out_fd_, POLLOUT, 0};
        poll(&out, 1, kForever);
      } else if (!(n < 0 && errno == EINTR)) {
        return false;  // EPIPE, EIO, ECONNRESET: the caller is gone
      }
    }
    return true;
  }

  // Waits up to `timeout_ms` for the caller's bytes and keeps them; false
  // when the time passed without any. End of input marks the line ended.
  bool fill(int timeout_ms) {
    // Once input has ended only a signal can still arrive.
    pollfd fds[2] = {{ended_ ? -1 : in_fd_, POLLIN, 0}, {wake_fds[0], POLLIN, 0}};
    int ready = poll(fds, 2, timeout_ms);
    if (ready == 0) return false;
    if (ready < 0 || fds[0].revents == 0) return true;  // EINTR or a signal: look again
    if (pos_ == in_.size()) {
      in_.clear();
      pos_ = 0;
    }
    char buf[256];
    ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      keep(std::string_view(buf, static_cast<size_t>(n)));
    } else if (!(n < 0 && (errno == EINTR || errno == EAGAIN))) {
      ended_ = true;  // end of input, a closed socket, or EIO once the line dropped
    }
    return true;
  }

  void keep(std::string_view bytes) {
    if (!telnet_) {
      in_.append(bytes);
      return;
    }
    std::string reply;
    in_ += telnet_->decode(bytes, reply);
    if (!reply.empty() && !send_all(reply)) ended_ = true;
  }

  int in_fd_;
  int out_fd_;
  std::unique_ptr<telnet_filter> telnet_;
  std::string in_;  // read from the caller, handed out from pos_
  size_t pos_ = 0;
  bool ended_ = false;
};

class steady : public clock {
 public:
  int64_t now_ms() override { return kit::now_ms(); }
};

}  // namespace

void prepare_stdio() {
  static bool done = false;
  if (done) return;
  done = true;
  catch_hangups();
  enter_raw_mode();
  std::atexit(restore_terminal);
}

std::unique_ptr<terminal> open_stdio() {
  prepare_stdio();
  return std::make_unique<line_terminal>(STDIN_FILENO, STDOUT_FILENO, nullptr);
}

bool is_socket(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<terminal> open_socket(int fd, bool telnet) {
  prepare_stdio();
  caller_fd = fd;
  auto line = std::make_unique<line_terminal>(fd, fd, telnet ? std::make_unique<telnet_filter>() : nullptr);
  line->open();
  return line;
}

void reset_colours_at_exit() { reset_colours = 1; }

clock& steady_clock() {
  static steady c;
  return c;
}

}  // namespace kit
