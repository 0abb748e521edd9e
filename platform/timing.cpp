#include "platform/timing.h"

#include <algorithm>
#include <chrono>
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

constexpr int kWatchStepMs = 1;

int retry_ms(int ms) { return fast_mode() && ms > 1 ? 1 : ms; }

}  // namespace

bool fast_mode() {
  static const bool fast = [] {
    const char* v = std::getenv("PEWBR_FAST");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  return fast;
}

void set_waiter(waiter w) { current_waiter = w != nullptr ? w : sleep; }

void pause_ms(int ms) { current_waiter(fast_mode() ? 0 : ms); }

void retry_wait_ms(int ms) { current_waiter(retry_ms(ms)); }

bool watch_ms(int ms, const std::function<bool()>& attempt) {
  using std::chrono::steady_clock;
  const int64_t total = retry_ms(ms);
  const auto start = steady_clock::now();
  for (int64_t stepped = 0;;) {
    const auto passed =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
    const int64_t left = total - std::max<int64_t>(stepped, passed);
    if (left <= 0) return false;
    const int step = static_cast<int>(std::min<int64_t>(left, kWatchStepMs));
    current_waiter(step);
    stepped += step;
    if (attempt()) return true;
  }
}

int64_t clock_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace platform
