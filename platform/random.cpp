/*
 * Keeps one generator state, which seed_random sets and random15 steps; random scales each 15-bit
 * draw into 0..n-1, and visit_seed picks the starting seed.
 */
#include "platform/random.h"

#include <cstdlib>

#include "platform/timing.h"

namespace platform {
namespace {
uint32_t state = 1;
}

void seed_random(uint32_t seed) { state = seed; }

int random15() {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

// For example, r = 16384 and n = 6 gives 98304 / 32768 = 3.
int random(int n) { return static_cast<int>(static_cast<int32_t>(random15()) * n / 32768); }

uint32_t visit_seed() {
  if (const char* v = std::getenv("PEWBR_SEED"); v != nullptr && *v != '\0')
    return static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
  return static_cast<uint32_t>(clock_seconds()) & 0xFFFFu;
}

}  // namespace platform
