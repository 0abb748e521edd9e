#pragma once
// Pieces the restroom and the back alley build their scenes from, beside
// the menu lines and bounds of door/frame/screen.h.

// Shows `text` in the given colour.
void say(int attrib, const char* text);
// Waits for one of `keys` (folded to upper case) and returns it.
char read_choice(const char* keys);
