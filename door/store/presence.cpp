#include "door/store/presence.h"

#include <functional>

#include "common/files.h"
#include "door/store/data_files.h"
#include "platform/shared_file.h"
#include "platform/timing.h"

namespace store {
namespace {

// Held until the process ends; the kernel drops them with their descriptors.
platform::LockHolder presence;
platform::LockHolder slot_mark;

// Retries `try_mark` while the mark is busy; a player file that cannot be
// marked ends the door.
void mark(const std::function<platform::MarkResult()>& try_mark) {
  const common::data_file& file = common::kPlayerFile;
  for (;;) {
    switch (try_mark()) {
      case platform::MarkResult::marked:
        return;
      case platform::MarkResult::unusable: {
        const common::file_state state = common::check_file(".", file);
        data_file_error(file, state == common::file_state::ok ? common::file_state::unreadable
                                                              : state);
      }
      case platform::MarkResult::busy:
        platform::retry_wait_ms(10);
        break;
    }
  }
}

}  // namespace

void mark_presence() {
  mark([] { return platform::mark_presence(common::kPlayerFile.name, presence); });
}

void mark_slot(int pn) {
  mark([pn] { return platform::mark_slot(common::kPlayerFile.name, pn, slot_mark); });
}

}  // namespace store
