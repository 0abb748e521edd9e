#include "maint/game_files.h"

#include <cstdio>
#include <cstdlib>

#include "platform/timing.h"

namespace maint {
namespace {

using common::data_file;
using common::file_state;

// A door holding a file is waited for in spells of this length, without
// limit; the wait ends the moment the door lets go.
constexpr int kWaitMs = 1000;

// The four files the run reads and writes; the others it never opens.
constexpr data_file kUsedFiles[] = {common::kPlayerFile, common::kNameFile, common::kRecipientFile,
                                    common::kDayFile};

// What check_file() says, except that a file it passes but we could not use
// is reported as unusable rather than as fine.
file_state state_of(const data_file& file) {
  const file_state state = common::check_file(".", file);
  return state == file_state::ok ? file_state::unreadable : state;
}

}  // namespace

void bad_file(const data_file& file, file_state state) {
  std::fprintf(stderr, "pbmaint: %s\n",
               common::file_error(file, state, "run pbmaint in the game directory").c_str());
  std::exit(1);
}

void unusable_file(const data_file& file) { bad_file(file, state_of(file)); }

// A read-only file would still open for reading but refuse every region
// lock, and the run would wait for ever; check_file() refuses it too.
void check_files() {
  for (const data_file& file : kUsedFiles) {
    const file_state state = common::check_file(".", file);
    if (state != file_state::ok) bad_file(file, state);
  }
}

platform::SharedFile open_file(const data_file& file, platform::Access access,
                               platform::Sharing sharing) {
  for (;;) {
    platform::SharedFile f;
    const platform::OpenResult r = f.open(file.name, access, sharing, kWaitMs);
    if (r == platform::OpenResult::ok) {
      if (f.size() != file.size) bad_file(file, file_state::wrong_size);
      return f;
    }
    if (r != platform::OpenResult::conflict) unusable_file(file);
  }
}

void lock_region(platform::SharedFile& f, uint64_t offset, uint64_t length) {
  while (!f.lock(offset, length, kWaitMs)) {
  }
}

void read_exact(const platform::SharedFile& f, const data_file& file, uint64_t offset,
                std::span<uint8_t> buf) {
  if (!f.read_at(offset, buf)) unusable_file(file);
}

void write_exact(platform::SharedFile& f, const data_file& file, uint64_t offset,
                 std::span<const uint8_t> buf) {
  if (!f.write_at(offset, buf)) unusable_file(file);
}

}  // namespace maint
