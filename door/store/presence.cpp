#include "door/store/presence.h"

#include "common/files.h"
#include "common/game_reset.h"
#include "door/store/data_files.h"
#include "kit/od.h"
#include "platform/shared_file.h"
#include "platform/timing.h"

namespace store {
namespace {

// Held until the process ends; the kernel drops them with their descriptors.
platform::LockHolder presence;
platform::LockHolder slot_mark;

// A player file that cannot be marked ends the door.
[[noreturn]] void unmarkable() {
  const common::data_file& file = common::kPlayerFile;
  const common::file_state state = common::check_file(".", file);
  data_file_error(file, state == common::file_state::ok ? common::file_state::unreadable : state);
}

}  // namespace

void mark_presence() {
  std::string cause;
  switch (common::enter_game(false, presence, cause)) {
    case common::entry::present:
      return;
    case common::entry::unusable:
      unmarkable();
    case common::entry::unfinished:
      od_setup_error(cause);
  }
}

// Retried while the mark is busy (pbmaint holds it for a moment).
void mark_slot(int pn) {
  for (;;) {
    switch (platform::mark_slot(common::kPlayerFile.name, pn, slot_mark)) {
      case platform::MarkResult::marked:
        return;
      case platform::MarkResult::unusable:
        unmarkable();
      case platform::MarkResult::busy:
        platform::retry_wait_ms(10);
        break;
    }
  }
}

}  // namespace store
