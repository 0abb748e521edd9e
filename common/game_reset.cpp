#include "common/game_reset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files.h"
#include "platform/journal.h"
#include "platform/timing.h"

namespace common {
namespace {

constexpr int kRetryMs = 10;

struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool fail(std::string& cause, const std::string& what) {
  cause = what + ": " + std::strerror(errno);
  return false;
}

bool set_waits() {
  struct stat st {};
  return ::lstat(kResetSet, &st) == 0 || errno != ENOENT;
}

// Moves `name` from the set into the game directory unless it went already.
bool move_into_place(int set, int game, const char* name, std::string& cause) {
  struct stat st {};
  if (::fstatat(set, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || fail(cause, std::string(kResetSet) + "/" + name);
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return fail(cause, std::string(kResetSet) + "/" + name + " is not a regular file");
  }
  // Gone meanwhile: another program finishing the same set moved it.
  return ::renameat(set, name, game, name) == 0 || errno == ENOENT ||
         fail(cause, std::string("cannot move ") + name);
}

}  // namespace

bool finish_reset(std::string& cause) {
  const descriptor set{::open(kResetSet, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (set.fd < 0) return errno == ENOENT || fail(cause, kResetSet);
  const descriptor game{::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (game.fd < 0) return fail(cause, "the game directory");
  // The journal first (the old one's changes belong to the old game), the
  // player file last: a door marks its presence there, and so finds the old
  // game, held by the reset, until every other file is new.
  if (!move_into_place(set.fd, game.fd, platform::kJournalFile, cause)) return false;
  for (auto file = kDataFiles.rbegin(); file != kDataFiles.rend(); ++file)
    if (!move_into_place(set.fd, game.fd, file->name, cause)) return false;
  if (::fsync(game.fd) != 0) return fail(cause, "cannot flush the game directory");
  if (::unlinkat(game.fd, kResetSet, AT_REMOVEDIR) != 0 && errno != ENOENT)
    return fail(cause, std::string("cannot remove ") + kResetSet);
  return ::fsync(game.fd) == 0 || fail(cause, "cannot flush the game directory");
}

entry enter_game(bool maintenance, platform::LockHolder& mark, std::string& cause) {
  const char* player_file = kPlayerFile.name;
  for (;;) {
    if (set_waits()) {
      platform::LockHolder hold;
      switch (platform::hold_out_doors(player_file, hold)) {
        case platform::HoldResult::held:
          if (!finish_reset(cause)) {
            cause = "a reset of the game was cut short and cannot be finished (" + cause +
                    "); mend the cause and run pbreset --force in the game directory";
            return entry::unfinished;
          }
          break;
        case platform::HoldResult::failed:
          return entry::unusable;
        case platform::HoldResult::conflict:
          platform::retry_wait_ms(kRetryMs);
          continue;
      }
    }
    const platform::MarkResult r = maintenance ? platform::mark_maintenance(player_file, mark)
                                               : platform::mark_presence(player_file, mark);
    if (r == platform::MarkResult::unusable) return entry::unusable;
    // Marked before a set appeared, the mark keeps every reset out.
    if (r == platform::MarkResult::marked && !set_waits()) return entry::present;
    mark.release();
    platform::retry_wait_ms(kRetryMs);
  }
}

}  // namespace common
