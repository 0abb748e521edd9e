#pragma once
// Pauses, retry waits and the clock. PEWBR_FAST=1 in the environment skips
// every pause and caps every retry wait at 1 ms (the number of attempts
// stays), so tests run the real retry loops quickly.

#include <cstdint>
#include <functional>

namespace platform {

bool fast_mode();
// A scene's pause: skipped in fast mode.
void pause_ms(int ms);
// The wait between two attempts of a retry loop: at most 1 ms in fast mode.
void retry_wait_ms(int ms);
// Seconds since 1970.
int64_t clock_seconds();
// Milliseconds on a clock that only goes forward, for deadlines.
int64_t now_ms();

// How every pause and retry wait is spent. By default the program sleeps; the
// door's kit puts its own here, which first sends the caller what is pending
// and ends the door at once when he hangs up.
using waiter = void (*)(int ms);
void set_waiter(waiter w);

// Gives the waiter a wait of 0 ms, before a wait that does not go through
// it: the door's kit sends what is pending.
void before_wait();

// The end of a wait of `ms` milliseconds from now, counted as retry_wait_ms
// counts it (at most 1 ms in fast mode).
class deadline {
 public:
  explicit deadline(int ms);
  // Milliseconds still to go; 0 once it has passed.
  int left_ms() const;

 private:
  int64_t end_ms_;
};

// What a blocking call did: got what it waited for, was interrupted by a
// signal, or failed.
enum class Blocked { done, interrupted, failed };

// Blocks in `call` (a system call that waits, such as a lock request that
// waits for the holder) until it is done or `d` has passed. A timer
// interrupts the call every few milliseconds, and before each call the waiter
// is given a millisecond: the door's kit then sends what is pending and ends
// the door at once when the caller has hung up. True when `call` was done; false when
// the time passed or the call failed. Costs a few microseconds per
// interruption, not a poll per millisecond.
bool block_until(const deadline& d, const std::function<Blocked()>& call);

// While it lives, SIGALRM interrupts a blocked system call (with EINTR, or a
// short count) after `ms` and every `ms` after that, so a signal that lands
// just before the call starts cannot leave it blocked. One at a time.
class interrupter {
 public:
  explicit interrupter(int ms);
  ~interrupter();
  interrupter(const interrupter&) = delete;
  interrupter& operator=(const interrupter&) = delete;
};

}  // namespace platform
