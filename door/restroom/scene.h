#pragma once
// Pieces the restroom and the back alley build their scenes from. Their
// actions work on a fresh copy of the record for each change, never across a
// wait for a key.

#include <cstdint>

#include "common/records.h"

// Shows `text` in the given colour.
void say(int attrib, const char* text);
// Shows `text` in the given colour, then waits for any key.
void wait_with(int attrib, const char* text);
// "[" and the rest of the line in `frame`, the key letter in `key_colour`.
void choice_line(int frame, int key_colour, char key, const char* rest);
// Waits for one of `keys` (folded to upper case) and returns it.
char read_choice(const char* keys);

// Righteousness moved by `delta`, kept within -1000..1000.
void add_righteousness(common::player& p, int delta);
// Minutes taken from the day, not below 0.
void take_time(common::player& p, int minutes);
