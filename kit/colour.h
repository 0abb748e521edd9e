#pragma once
// PC text attributes as ANSI colour sequences.

#include <string>

namespace kit {

// The SGR sequence that turns screen colour `from` into `to`, both PC
// attributes; `from` < 0 means the screen's colour is unknown. Empty when
// nothing changes.
std::string ansi_colour(int from, int to);

}  // namespace kit
