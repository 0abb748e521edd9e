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

// How every pause and retry wait is spent. By default the program sleeps; the
// door's kit puts its own here, which first sends the caller what is pending
// and ends the door at once when he hangs up.
using waiter = void (*)(int ms);
void set_waiter(waiter w);

// A retry wait that watches: spends `ms` as retry_wait_ms does, but in steps
// of a millisecond, each through the waiter, and tries `attempt` after every
// step. True as soon as an attempt succeeds, false when the wait is over. The
// wait is over when its steps add up to `ms` or when `ms` has passed on the
// clock, whichever comes first, so slow steps do not stretch it.
bool watch_ms(int ms, const std::function<bool()>& attempt);

// Tries `attempt` until it returns true, watching `wait_ms` after each failure.
template <class Attempt>
void retry_forever(int wait_ms, Attempt attempt) {
  if (!attempt())
    while (!watch_ms(wait_ms, attempt)) {
    }
}

}  // namespace platform
