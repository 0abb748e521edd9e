#pragma once
// Turns the caller's bytes into keys: Enter is always '\r', the escape
// sequences of cursor and function keys never reach the game as letters, and
// a UTF-8 caller's characters arrive as CP437.

#include "kit/terminal.h"

namespace kit {

class key_reader {
 public:
  // `utf8`: the caller types UTF-8; characters CP437 lacks are dropped.
  key_reader(terminal& term, bool utf8) : term_(term), utf8_(utf8) {}

  // The next key, kTimeout when none came within `timeout_ms`, or kGone.
  int next(int timeout_ms);

 private:
  int byte(int timeout_ms);
  // Drops the rest of a sequence after ESC; false when the ESC stood alone.
  bool swallow_sequence();
  // The CP437 byte for the UTF-8 character `lead` begins; -1 when it has none
  // or the character is cut short.
  int from_utf8(int lead);

  terminal& term_;
  bool utf8_;
  int pending_ = kTimeout;  // a byte read too far, handed out next; kTimeout: none
  bool gone_ = false;
  bool after_cr_ = false;
};

}  // namespace kit
