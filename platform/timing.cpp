#include "platform/timing.h"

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

void retry_wait_ms(int ms) { current_waiter(fast_mode() && ms > 1 ? 1 : ms); }

int64_t clock_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace platform
