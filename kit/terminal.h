#pragma once
// The byte stream to the caller and the clock, behind small interfaces so the
// kit's tests can run it on a fake line with a fake clock.

#include <cstdint>
#include <memory>
#include <string_view>

namespace kit {

// read_byte results besides a byte 0..255.
inline constexpr int kTimeout = -1;  // nothing arrived within the wait
inline constexpr int kGone = -2;     // the caller hung up (or a hang-up signal came)

// read_byte's timeout for waiting as long as it takes.
inline constexpr int kForever = -1;

class terminal {
 public:
  virtual ~terminal() = default;
  // Sends every byte; false once the caller is gone.
  virtual bool write(std::string_view bytes) = 0;
  // The next byte from the caller, kTimeout or kGone.
  virtual int read_byte(int timeout_ms) = 0;
  // Lets `ms` milliseconds pass, keeping what the caller types meanwhile;
  // false at once when he hangs up and nothing he typed is left to read.
  virtual bool pause(int ms) = 0;
};

class clock {
 public:
  virtual ~clock() = default;
  // Milliseconds from an arbitrary start; never goes back.
  virtual int64_t now_ms() = 0;
};

// Readies standard input: on a terminal it goes raw until the program ends,
// and SIGHUP, SIGTERM and SIGINT make the line report kGone from then on (a
// second such signal ends the program at once). Done once; open_stdio does it
// too, but a door calls it first thing, before a key typed early is echoed.
// 0, or the errno that kept it from catching hang-ups (no descriptor left).
int prepare_stdio();

// The caller's line, on standard input and output or on a socket, keeps at
// most a few KiB of keys typed ahead of the game and drops the rest, and it
// counts the caller gone when it takes nothing of what is written to it for
// `write_timeout_ms`.

// The caller on standard input and output.
std::unique_ptr<terminal> open_stdio(int write_timeout_ms);

// Whether `fd` is an open socket of this process.
bool is_socket(int fd);

// The caller on the socket `fd` (read and written both ways), which must be an
// open socket. With `telnet` his client's telnet commands are taken out of his
// keys and answered, and 0xFF is doubled on the way out. Standard input and
// output stay the local console.
std::unique_ptr<terminal> open_socket(int fd, bool telnet, int write_timeout_ms);

// At every end from here on, even by a second hang-up signal, the caller's
// screen gets its colours back (SGR 0). For callers with ANSI.
void reset_colours_at_exit();
clock& steady_clock();

}  // namespace kit
