#pragma once
// The one filter for text from outside the game (its data files, a drop
// file) on its way to a screen or a log.

#include <string>
#include <string_view>

namespace common {

// What a player can type (printable ASCII, 0x20..0x7E) passes; every other
// byte shows as '?', so no file can steer a caller's terminal.
std::string printable(std::string_view text);

}  // namespace common
