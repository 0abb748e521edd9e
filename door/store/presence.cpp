#include "door/store/presence.h"

#include "common/files.h"
#include "common/game_reset.h"
#include "door/store/data_files.h"
#include "kit/od.h"
#include "platform/shared_file.h"

namespace store {
namespace {

// Held until the process ends; the kernel drops it with the descriptor.
platform::LockHolder presence;

}  // namespace

void mark_presence() {
  const common::data_file& file = common::kPlayerFile;
  std::string cause;
  switch (common::enter_game(false, presence, cause)) {
    case common::entry::present:
      return;
    case common::entry::unusable: {
      const common::file_state state = common::check_file(".", file);
      data_file_error(file,
                      state == common::file_state::ok ? common::file_state::unreadable : state);
    }
    case common::entry::unfinished:
      od_setup_error("a reset of the game was cut short and cannot be finished (" + cause +
                     "); mend the cause and run pbreset --force in the game directory");
  }
}

}  // namespace store
