#pragma once
// How the door opens the game's data files: every open is for one transfer,
// retried while another node holds the file, as each access asks.

#include "common/files.h"
#include "platform/journal.h"
#include "platform/shared_file.h"

namespace store {

struct retry_policy {
  int attempts;              // 0: without limit
  int wait_ms;               // after each failed attempt
  const char* waiting_text;  // written after the wait of each failed attempt from the 10th on
  void (*give_up)();         // when every attempt failed; ends the door
};

// Without limit, silent. A wait ends the moment the holder lets go, so a
// long one costs nothing.
inline constexpr retry_policy kWaitForever{0, 1000, nullptr, nullptr};

// Opens `file` with the policy. A file that stays missing or of the wrong
// size for a few seconds ends the door with data_file_error().
platform::SharedFile open_data(const common::data_file& file, platform::Access access,
                               platform::Sharing sharing, const retry_policy& policy);

// Region lock on the bytes a transfer touches; waited for without limit,
// since every holder releases it right after its own transfer.
void lock_region(platform::SharedFile& f, uint64_t offset, uint64_t length);

// A transfer without a region lock. A failed transfer means the file changed
// under us, which ends the door like a damaged file.
void read_exact(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                std::span<uint8_t> buf);
void write_exact(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                 std::span<const uint8_t> buf);

// Adds to `change` the bytes at `offset` of `file`, to be written through
// `f`, which must hold them (alone, or by a region lock) until the commit.
void stage(platform::Change& change, platform::SharedFile& f, const common::data_file& file,
           uint64_t offset, std::span<const uint8_t> bytes);
// Makes `change` whole or not at all. A change that cannot be made (a full
// disk, a failed flush) ends the door like a damaged `file`, its cause on
// standard error; nothing made before is lost.
void commit(const platform::Change& change, const common::data_file& file);

// One locked transfer: lock, then read or write. The lock lasts until the
// handle closes, which drops it with the file: every access closes right
// after its transfers, and the handle's own later locks merge with it.
void read_region(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                 std::span<uint8_t> buf);
void write_region(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                  std::span<const uint8_t> buf);

// Every data file must exist with its proper size, and be writable, before a
// visit touches any.
void check_data_files();
// Opens the game's journal, making it in a game set up without one, and
// finishes what a process that died left half-made. A journal that cannot
// be had is a set-up error.
void open_journal();

// A set-up error: tells the sysop which file is missing or damaged and what
// to do, and ends the door without writing anything.
[[noreturn]] void data_file_error(const common::data_file& file, common::file_state state);

}  // namespace store
