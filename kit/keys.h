#pragma once
// Turns the caller's bytes into keys: Enter is always '\r' and the escape
// sequences of cursor and function keys never reach the game as letters.

#include "kit/terminal.h"

namespace kit {

class key_reader {
 public:
  explicit key_reader(terminal& term) : term_(term) {}

  // The next key, kTimeout when none came within `timeout_ms`, or kGone.
  int next(int timeout_ms);

 private:
  int byte(int timeout_ms);
  // Drops the rest of a sequence after ESC; false when the ESC stood alone.
  bool swallow_sequence();

  terminal& term_;
  int pending_ = kTimeout;  // a byte read too far, handed out next; kTimeout: none
  bool gone_ = false;
  bool after_cr_ = false;
};

}  // namespace kit
