/*
 * Routes every pause and retry wait through one replaceable function pointer, which sleeps by
 * default, and shortens waits when PEWBR_FAST is exactly "1". block_until pairs a deadline with an
 * interrupter. Each round it gives the waiter a short look and checks the time left. It then runs
 * the blocking call under a repeating SIGALRM timer no longer than that time, and goes round again
 * only when the call reports it was interrupted.
 */
#include "platform/timing.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace platform {
namespace {

void sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

waiter current_waiter = sleep;

// How often a blocked wait is interrupted to look at the caller's line, and
// how long it looks (a pause of 0 looks at nothing).
constexpr int kTickMs = 100;
constexpr int kLookMs = 1;

// Only waits above 1 ms shrink in fast mode: 250 becomes 1, while 0, 1 and negative values pass
// unchanged.
int retry_ms(int ms) { return fast_mode() && ms > 1 ? 1 : ms; }

}  // namespace

bool fast_mode() {
  // Read once, on the first call; a later change to the variable has no effect.
  static const bool fast = [] {
    const char* v = std::getenv("PEWBR_FAST");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  return fast;
}

// A null waiter restores the default, so current_waiter is never null.
void set_waiter(waiter w) { current_waiter = w != nullptr ? w : sleep; }

void pause_ms(int ms) { current_waiter(fast_mode() ? 0 : ms); }

void retry_wait_ms(int ms) { current_waiter(retry_ms(ms)); }

void before_wait() { current_waiter(0); }

deadline::deadline(int ms) : end_ms_(now_ms() + retry_ms(ms)) {}

int deadline::left_ms() const {
  // A passed deadline gives 0, and a far one cannot overflow int.
  return static_cast<int>(std::clamp<int64_t>(end_ms_ - now_ms(), 0, INT_MAX));
}

bool block_until(const deadline& d, const std::function<Blocked()>& call) {
  for (;;) {
    current_waiter(retry_ms(kLookMs));
    const int left = d.left_ms();
    if (left == 0) return false;
    Blocked b;
    {
      // Scoped so the timer is off before the result is examined: 250 ms left gives a 100 ms tick,
      // 40 ms left gives 40.
      interrupter tick(std::min(left, kTickMs));
      b = call();
    }
    if (b != Blocked::interrupted) return b == Blocked::done;
  }
}

interrupter::interrupter(int ms) {
  // The handler is installed once per process; if sigaction fails, no interrupter arms a timer.
  static const bool caught = [] {
    struct sigaction sa = {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the blocked call must return
    return sigaction(SIGALRM, &sa, nullptr) == 0;
  }();
  if (!caught) return;
  // 100 ms becomes {0 s, 100000 µs}; giving the same value as the interval makes the timer repeat.
  const timeval every = {ms / 1000, (ms % 1000) * 1000};
  const itimerval t = {every, every};
  setitimer(ITIMER_REAL, &t, nullptr);
}

interrupter::~interrupter() {
  // A zeroed itimerval disarms ITIMER_REAL, even when the constructor armed nothing.
  const itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
}

int64_t clock_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
