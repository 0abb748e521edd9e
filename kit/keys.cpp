#include "kit/keys.h"

#include <algorithm>
#include <climits>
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

int key_reader::within(int ms) const {
  if (until_ < 0) return ms;
  const int64_t left = std::max<int64_t>(0, until_ - clk_.now_ms());
  return ms < 0 ? static_cast<int>(std::min<int64_t>(left, INT_MAX)) : static_cast<int>(std::min<int64_t>(left, ms));
}

// Only a wait with a time of its own runs out: a look with no wait at all
// takes what is there.
bool key_reader::overdue() const { return until_ >= 0 && clk_.now_ms() >= until_; }

int key_reader::next(int timeout_ms) {
  until_ = timeout_ms < 0 ? -1 : clk_.now_ms() + timeout_ms;
  const bool timed = timeout_ms > 0;
  for (bool first = true;; first = false) {
    // Bytes that keep coming but make no key do not stretch the wait.
    if (timed && !first && overdue()) return kTimeout;
    if (in_csi_) {
      const int r = finish_csi(timed);
      if (r < 0) return r;
    }
    int b = byte(within(kForever));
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
  int b = byte(within(kSequenceWaitMs));
  if (b == kTimeout) return false;
  if (b == kGone) return true;
  if (b == '[') {
    in_csi_ = true;  // parameter and intermediate bytes up to a final byte
    return true;
  }
  if (b != 'O') {
    pending_ = b;  // ESC, then an ordinary key
    return false;
  }
  b = byte(within(kSequenceWaitMs));  // SS3 and one final byte
  if (b >= 0 && !is_printable(b)) pending_ = b;
  return true;
}

int key_reader::finish_csi(bool timed) {
  for (;;) {
    if (timed && overdue()) return kTimeout;
    const int wait = within(kSequenceWaitMs);
    const int b = byte(wait);
    if (b == kGone) return b;
    if (b == kTimeout && wait < kSequenceWaitMs) return b;  // the wait of next() is over
    if (b >= 0 && is_printable(b) && !is_final(b)) continue;
    in_csi_ = false;
    // A key that cut the sequence short is kept.
    if (b >= 0 && !is_printable(b)) pending_ = b;
    return 0;
  }
}

int key_reader::from_utf8(int lead) {
  std::string sequence(1, static_cast<char>(lead));
  for (int n = utf8_length(static_cast<unsigned char>(lead)); static_cast<int>(sequence.size()) < n;) {
    int b = byte(within(kSequenceWaitMs));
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
