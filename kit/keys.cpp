#include "kit/keys.h"

namespace kit {
namespace {

// The rest of an escape sequence follows within this time; a lone ESC does not.
constexpr int kSequenceWaitMs = 50;

constexpr int kEsc = 27;

bool is_final(int b) { return b >= 0x40 && b <= 0x7e; }
bool is_printable(int b) { return b >= 0x20 && b <= 0x7e; }

}  // namespace

int key_reader::byte(int timeout_ms) {
  if (gone_) return kGone;
  if (pending_ != kTimeout) {
    int b = pending_;
    pending_ = kTimeout;
    return b;
  }
  int b = term_.read_byte(timeout_ms);
  gone_ = b == kGone;
  return b;
}

int key_reader::next(int timeout_ms) {
  for (;;) {
    int b = byte(timeout_ms);
    if (b < 0) return b;
    // Telnet clients send Enter as CR LF or CR NUL.
    if (after_cr_ && (b == '\n' || b == 0)) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = b == '\r';
    if (b == '\n') return '\r';
    if (b != kEsc || !swallow_sequence()) return b;
  }
}

bool key_reader::swallow_sequence() {
  int b = byte(kSequenceWaitMs);
  if (b == kTimeout) return false;
  if (b == kGone) return true;
  if (b == '[') {
    // CSI: parameter and intermediate bytes up to a final byte.
    do b = byte(kSequenceWaitMs);
    while (is_printable(b) && !is_final(b));
  } else if (b == 'O') {
    b = byte(kSequenceWaitMs);  // SS3 and one final byte
  } else {
    pending_ = b;  // ESC, then an ordinary key
    return false;
  }
  // A key that cut the sequence short is kept.
  if (b >= 0 && !is_printable(b)) pending_ = b;
  return true;
}

}  // namespace kit
