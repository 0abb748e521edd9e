#pragma once
// Files pbleague writes: each whole or not at all.

#include <cstdint>
#include <span>
#include <string>

namespace league {

// Writes `bytes` as `dir`/`name` with `mode`: a new temporary file (O_EXCL),
// synced, renamed over the old one, and the directory synced. False, with
// errno set and nothing replaced, when any step fails.
bool write_whole(const std::string& dir, const std::string& name, std::span<const uint8_t> bytes,
                 unsigned mode);

// "what: reason" from errno, for set-up errors.
[[noreturn]] void fail_errno(const std::string& what);
[[noreturn]] void fail(const std::string& what);

}  // namespace league
