#pragma once
// Pauses, retry waits and the clock. PEWBR_FAST=1 in the environment skips
// every pause and caps every retry wait at 1 ms (the number of attempts
// stays), so tests run the real retry loops quickly.

#include <cstdint>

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

// Tries `attempt` until it returns true, waiting `wait_ms` after each failure.
template <class Attempt>
void retry_forever(int wait_ms, Attempt attempt) {
  while (!attempt()) retry_wait_ms(wait_ms);
}

}  // namespace platform
