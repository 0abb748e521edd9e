#include "platform/timing.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace platform {

bool fast_mode() {
  static const bool fast = [] {
    const char* v = std::getenv("PEWBR_FAST");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  return fast;
}

void pause_ms(int ms) {
  if (fast_mode() || ms <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void retry_wait_ms(int ms) {
  if (fast_mode() && ms > 1) ms = 1;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t clock_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace platform
