#include "door/store/data_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/od.h"
#include "platform/timing.h"

namespace store {
namespace {

using common::file_state;

// A missing or short file is not a node holding it: wait a little in case
// the sysop is putting a game in place, then give up.
constexpr int kBadFileAttempts = 20;
constexpr int kBadFileWaitMs = 500;
constexpr int kWaitingFromAttempt = 10;
// A region lock is waited for in spells of this length, without limit.
constexpr int kLockWaitMs = 1000;

}  // namespace

void data_file_error(const common::data_file& file, file_state state) {
  od_setup_error(common::file_error(file, state, "start the door in the game directory"));
}

void check_data_files() {
  for (const auto& file : common::kDataFiles) {
    const file_state state = common::check_file(".", file);
    if (state != file_state::ok) data_file_error(file, state);
  }
}

void open_journal() {
  std::string error;
  if (!platform::journal::open(true, error)) od_setup_error(error);
}

namespace {

// A file that stays unopenable: what is wrong with it, or, when nothing is
// (no descriptor left, say), the system's reason.
[[noreturn]] void open_failed(const common::data_file& file, platform::OpenResult r, int cause) {
  const file_state state = common::check_file(".", file);
  if (state == file_state::ok && r != platform::OpenResult::ok)
    od_setup_error(std::string("data file ") + file.name + " cannot be opened: " + std::strerror(cause));
  data_file_error(file, state);
}

}  // namespace

platform::SharedFile open_data(const common::data_file& file, platform::Access access,
                               platform::Sharing sharing, const retry_policy& policy) {
  int failed = 0;
  int bad = 0;
  for (;;) {
    platform::SharedFile f;
    // Another node holds the file: rather than sleep through the wait, the
    // open waits for it to come free and goes on at once. The wait still
    // counts as one failed attempt when it runs out.
    const platform::OpenResult r = f.open(file.name, access, sharing, policy.wait_ms);
    if (r == platform::OpenResult::ok && f.size() == file.size) return f;
    if (r != platform::OpenResult::conflict) {
      const int cause = errno;
      f.close();
      if (++bad >= kBadFileAttempts) open_failed(file, r, cause);
      platform::retry_wait_ms(kBadFileWaitMs);
      continue;
    }
    bad = 0;
    ++failed;
    if (policy.waiting_text != nullptr && failed >= kWaitingFromAttempt)
      od_disp_str(policy.waiting_text);
    if (policy.attempts != 0 && failed >= policy.attempts) policy.give_up();
  }
}

void lock_region(platform::SharedFile& f, uint64_t offset, uint64_t length) {
  while (!f.lock(offset, length, kLockWaitMs)) {
  }
}

namespace {
[[noreturn]] void transfer_failed(platform::SharedFile& f, const common::data_file& file) {
  f.close();
  data_file_error(file, file_state::unreadable);
}
}  // namespace

void read_exact(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                std::span<uint8_t> buf) {
  if (!f.read_at(offset, buf)) transfer_failed(f, file);
}

void stage(platform::Change& change, platform::SharedFile& f, const common::data_file& file,
           uint64_t offset, std::span<const uint8_t> bytes) {
  change.write(file.name, offset, bytes, &f);
}

void commit(const platform::Change& change, const common::data_file& file) {
  std::string error;
  if (platform::journal::commit(change, error)) return;
  std::fprintf(stderr, "pewbr: %s\n", error.c_str());
  // No file stays held while the caller is told.
  for (const auto& image : change.images())
    if (image.through != nullptr) image.through->close();
  data_file_error(file, file_state::unreadable);
}

void write_exact(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                 std::span<const uint8_t> buf) {
  platform::Change change;
  stage(change, f, file, offset, buf);
  commit(change, file);
}

void read_region(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                 std::span<uint8_t> buf) {
  lock_region(f, offset, buf.size());
  if (!f.read_at(offset, buf)) transfer_failed(f, file);
}

void write_region(platform::SharedFile& f, const common::data_file& file, uint64_t offset,
                  std::span<const uint8_t> buf) {
  lock_region(f, offset, buf.size());
  write_exact(f, file, offset, buf);
}

}  // namespace store
