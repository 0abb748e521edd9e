#pragma once
// Colours, clear screen and cursor position in the caller's emulation:
// ASCII (0) has none of them but the form feed, AVATAR (2) its own codes,
// every other (ANSI 1, RIP 3, max graphics 4) ANSI.

#include <string>

namespace kit {

// Whether the emulation's codes are ANSI escape sequences.
bool uses_ansi(int emulation);

// The SGR sequence that turns screen colour `from` into `to`, both PC
// attributes; `from` < 0 means the screen's colour is unknown. Empty when
// nothing changes.
std::string ansi_colour(int from, int to);

// The bytes that turn colour `from` into `to` (PC attributes, `from` < 0
// unknown); empty when nothing changes or the emulation has no colour.
std::string colour_code(int emulation, int from, int to);
// Clears the screen and homes the cursor: ASCII sends a form feed, then CR
// LF for terminals that ignore it. AVATAR's ^L also resets the colour, so the
// caller's colour is unknown afterwards in every emulation.
std::string clear_code(int emulation);
std::string cursor_code(int emulation, int row, int col);

}  // namespace kit
