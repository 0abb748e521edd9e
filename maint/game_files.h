#pragma once
// How pbmaint reaches the game's data files. An open waits, 10 ms between
// tries, for as long as a door or another run holds the file; a file that is
// missing or damaged ends the run with a message for the sysop instead.

#include <cstdint>
#include <span>

#include "common/files.h"
#include "platform/shared_file.h"

namespace maint {

// Tells the sysop on standard error what is wrong with `file` and how to
// mend it, and ends the run with status 1.
[[noreturn]] void bad_file(const common::data_file& file, common::file_state state);

// The same for a file that check_file() may pass but that we could not use.
[[noreturn]] void unusable_file(const common::data_file& file);

// Every file the run writes must be in place, of its size and writable
// before anything is written.
void check_files();

platform::SharedFile open_file(const common::data_file& file, platform::Access access,
                               platform::Sharing sharing);

// Region locks are held for one transfer only, so a refused lock is retried
// rather than waited on.
void lock_region(platform::SharedFile& f, uint64_t offset, uint64_t length);

// A failed transfer means the file changed under us: bad_file().
void read_exact(const platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                std::span<uint8_t> buf);
void write_exact(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                 std::span<const uint8_t> buf);

}  // namespace maint
