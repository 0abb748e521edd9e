#include "kit/keys.h"

#include <string>

#include "kit/charset.h"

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
    if (utf8_ && b >= 0x80) b = from_utf8(b);
    if (b >= 0 && (b != kEsc || !swallow_sequence())) return b;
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

int key_reader::from_utf8(int lead) {
  std::string sequence(1, static_cast<char>(lead));
  for (int n = utf8_length(static_cast<unsigned char>(lead)); static_cast<int>(sequence.size()) < n;) {
    int b = byte(kSequenceWaitMs);
    if (b < 0x80 || b > 0xbf) {
      if (b != kTimeout) pending_ = b;  // cut short: the next key stays
      return -1;
    }
    sequence += static_cast<char>(b);
  }
  long code = utf8_decode(sequence);
  return code < 0 ? -1 : cp437_from_unicode(static_cast<char32_t>(code));
}

}  // namespace kit
