#pragma once
// A reset replaces the seven data files, and the journal of changes to them
// (platform/journal.h), as one set. The new files are built
// and flushed in a directory of their own, which is then renamed to
// kResetSet: from that rename on, the new game is decided, and the set is
// moved into place file by file, by the reset or, when it was cut short, by
// the next program to open the game. No program plays while a set waits.

#include <string>

#include "platform/shared_file.h"

namespace common {

// The new game's files, whole and flushed, waiting to be moved into place.
inline constexpr const char* kResetSet = "pbreset.new";

// Moves what is left of a waiting set into place, the player file last,
// flushes the directory and removes the set; true at once when no set waits.
// A repeat after a failure at any step goes on from where it stopped. The
// caller holds every other program out (platform::hold_out_doors). On failure
// `cause` says what went wrong.
bool finish_reset(std::string& cause);

enum class entry {
  present,     // marked present in a whole game
  unusable,    // the player file cannot be marked: check_file() tells why
  unfinished,  // a waiting set could not be moved into place: `cause` tells the sysop why and what to do
};

// Marks the calling program present in the game (a door, or with
// `maintenance` pbmaint or pbscore, which share one mark), finishing first a
// reset that was cut short. Waits while a reset, or a door or run in the way of finishing one,
// holds the game.
entry enter_game(bool maintenance, platform::LockHolder& mark, std::string& cause);

}  // namespace common
