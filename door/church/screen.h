#pragma once
// Small pieces of screen the church's menus and scenes share.

#include <algorithm>
#include <cstdint>

// Writes "[" in `colour` and the key in `key_colour`, and leaves `colour`
// set for the rest of the line.
void menu_key(int colour, int key_colour, char key);
// Writes the prompt in `colour` and waits for a key.
void wait_for_key(int colour, const char* prompt);

// A record field brought back within its bounds.
inline int16_t bounded(int value, int lo, int hi) {
  return static_cast<int16_t>(std::clamp(value, lo, hi));
}

// A count (members, scandals) after losing some, never below 0.
inline int16_t fewer(int have, int lose) { return static_cast<int16_t>(std::max(have - lose, 0)); }
