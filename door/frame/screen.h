#pragma once
// Small pieces of screen that every location's menus and scenes share.

#include <algorithm>
#include <cstdint>
#include <span>

// Writes "[" in `colour` and the key in `key_colour`, and leaves `colour`
// set for the rest of the line.
void menu_key(int colour, int key_colour, char key);
// Writes the prompt in `colour` and waits for a key.
void wait_for_key(int colour, const char* prompt);

// One line of a menu: its key, the rest of the line after the key, and what
// the key does (nullptr for the key that leaves the menu).
struct command {
  char key;
  const char* text;
  void (*run)(int pn);
};

// Writes every line of the menu.
void draw_commands(std::span<const command> menu, int colour, int key_colour);
// Runs what the key does, if it is on the menu.
void run_command(std::span<const command> menu, char key, int pn);

// A record field brought back within its bounds.
inline int16_t bounded(int value, int lo, int hi) {
  return static_cast<int16_t>(std::clamp(value, lo, hi));
}

// A count (members, scandals) after losing some, never below 0.
inline int16_t fewer(int have, int lose) { return static_cast<int16_t>(std::max(have - lose, 0)); }
