#pragma once
// The game's one pseudo-random generator: a 32-bit linear congruential state
// giving 15-bit values, as the door has always drawn them.

#include <cstdint>

namespace platform {

void seed_random(uint32_t seed);
// The next 15-bit value, 0..32767.
int random15();
// A number 0..n-1, computed as r * n / 32768 in 32-bit arithmetic.
int random(int n);
// The seed the door uses: PEWBR_SEED when set, else the low 16 bits of the clock.
uint32_t visit_seed();

}  // namespace platform
