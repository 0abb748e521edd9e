#pragma once
// Turns the caller's bytes into keys: Enter is always '\r', the escape
// sequences of cursor and function keys never reach the game as letters, and
// a UTF-8 caller's characters arrive as CP437.

#include <cstdint>

#include "kit/terminal.h"

namespace kit {

class key_reader {
 public:
  // `utf8`: the caller types UTF-8; characters CP437 lacks are dropped.
  key_reader(terminal& term, clock& clk, bool utf8) : term_(term), clk_(clk), utf8_(utf8) {}

  // The next key, kTimeout when none came within `timeout_ms`, or kGone.
  // The wait ends on time whatever else arrives meanwhile: a sequence still
  // coming in when it ends is dropped at the next call.
  int next(int timeout_ms);

 private:
  int byte(int timeout_ms);
  // `ms`, or less when the wait of next() ends sooner.
  int within(int ms) const;
  bool overdue() const;
  // After ESC: true when a sequence began (and is dropped), false when the
  // ESC stood alone.
  bool swallow_sequence();
  // Drops the rest of a CSI sequence: kTimeout when the wait of a `timed`
  // next() ended first, kGone, or 0 when it is over.
  int finish_csi(bool timed);
  // The CP437 byte for the UTF-8 character `lead` begins; -1 when it has none
  // or the character is cut short.
  int from_utf8(int lead);

  terminal& term_;
  clock& clk_;
  bool utf8_;
  int64_t until_ = -1;      // when the wait of next() ends; -1: never
  int pending_ = kTimeout;  // a byte read too far, handed out next; kTimeout: none
  bool gone_ = false;
  bool after_cr_ = false;
  bool in_csi_ = false;  // inside a CSI sequence
};

}  // namespace kit
