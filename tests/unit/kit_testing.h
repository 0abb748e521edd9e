#pragma once
// A scripted caller line, a fake clock and scratch directories for the kit's
// tests.

#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/od.h"
#include "kit/session.h"
#include "kit/terminal.h"

namespace kit_test {

struct fake_clock : kit::clock {
  int64_t now = 0;
  int64_t now_ms() override { return now; }
};

// The caller's side of the line. `input` holds bytes and kit::kTimeout marks;
// a mark makes one read wait out its whole timeout on the fake clock. Once
// the input is used up the caller has hung up.
struct fake_terminal : kit::terminal {
  explicit fake_terminal(fake_clock& c) : clk(c) {}

  bool write(std::string_view bytes) override {
    if (broken) return false;
    output += bytes;
    return true;
  }
  int read_byte(int timeout_ms) override {
    if (input.empty()) return kit::kGone;
    int b = input.front();
    input.pop_front();
    if (b == kit::kTimeout && timeout_ms > 0) clk.now += timeout_ms;
    if (b != kit::kTimeout) clk.now += ms_per_byte;
    return b;
  }

  // A pause passes on the fake clock; the caller has hung up once his input
  // is used up.
  bool pause(int ms) override {
    output_at_pause.push_back(output);
    if (input.empty()) return false;
    clk.now += ms;
    return true;
  }

  void type(std::string_view keys) {
    for (char c : keys) input.push_back(static_cast<unsigned char>(c));
  }
  void idle() { input.push_back(kit::kTimeout); }

  fake_clock& clk;
  std::deque<int> input;
  std::string output;
  std::vector<std::string> output_at_pause;  // what the caller had seen at each pause
  bool broken = false;  // writes fail, as after EPIPE
  int64_t ms_per_byte = 0;  // each byte arrives this long after the one before
};

// The kit's end function in tests: unwinds instead of ending the program.
struct ended {
  int status;
};
inline void throw_ended(int status) { throw ended{status}; }

// Runs `f`; the status the kit ended with, or nothing if it did not end.
template <class F>
std::optional<int> end_status(F f) {
  try {
    f();
  } catch (const ended& e) {
    return e.status;
  }
  return std::nullopt;
}

// The kit on a fake line, with a fresh od_control.
struct session {
  explicit session(int emulation = 1, bool utf8 = false) {
    od_control = od_control_t{};
    od_control.user_emulation = emulation;
    od_control.user_utf8 = utf8;
    start();
  }
  // Leaves the kit down and od_control fresh for the next test.
  ~session() {
    kit::stop_session();
    od_control = od_control_t{};
  }
  // Starts again after od_control changed.
  void start() { kit::start_session(line, clk, throw_ended); }
  // What the caller has seen so far.
  const std::string& seen() {
    od_flush();
    return line.output;
  }

  fake_clock clk;
  fake_terminal line{clk};
};

inline int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// A scratch directory, removed with everything in it.
struct temp_dir {
  temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kit_test_XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~temp_dir() { std::filesystem::remove_all(path); }

  std::string write(const std::string& name, std::string_view content) const {
    std::string file = path + "/" + name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

  std::string path;
};

// Runs in `dir` as the working directory while it lives.
struct working_dir {
  explicit working_dir(const std::string& dir) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~working_dir() { std::filesystem::current_path(old); }
  std::filesystem::path old;
};

}  // namespace kit_test
