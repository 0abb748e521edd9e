#pragma once
// Writing a whole buffer to a descriptor, for programs that make files of
// their own (a new game, a league's standings).

#include <cstdint>
#include <span>

namespace platform {

// Writes every byte of `bytes` at the descriptor's position, going on after
// short writes and interruptions; false, with errno set, on a failure.
bool write_all(int fd, std::span<const uint8_t> bytes);

}  // namespace platform
