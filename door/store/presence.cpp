#include "door/store/presence.h"

#include "common/files.h"
#include "door/store/data_files.h"
#include "platform/shared_file.h"
#include "platform/timing.h"

namespace store {
namespace {

// Held until the process ends; the kernel drops it with the descriptor.
platform::LockHolder presence;

}  // namespace

void mark_presence() {
  const common::data_file& file = common::kPlayerFile;
  for (;;) {
    switch (platform::mark_presence(file.name, presence)) {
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

}  // namespace store
