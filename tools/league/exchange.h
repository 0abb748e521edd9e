#pragma once
// Taking packets from the inbound directory into the standings this board
// holds (pbleague.dat), and keeping those standings.

#include <string>
#include <vector>

#include "common/league_packet.h"
#include "tools/league/config.h"

namespace league {

// Holds pbleague.lock in the game directory until the program ends, so two
// runs never merge at once.
void lock_game_dir();

// The standings held, or none yet. A damaged file is a set-up error.
common::league::packet read_held(const config& cfg);
// Replaces pbleague.dat whole; a set-up error when it cannot.
void save_held(const common::league::packet& held);

// Puts `b` into `held` in place of older standings of its board; false when
// `held` has them as new already.
bool merge_board(common::league::packet& held, const common::league::standings& b);

struct intake {
  std::vector<std::string> taken;  // inbound files merged, to remove once the standings are saved
  bool changed = false;
};
// Reads every packet in the inbound directory, merges the good ones into
// `held` and moves each rejected one to bad/ there, with one line on standard
// error saying why. A packet the standings already hold is taken again.
intake take_inbound(const config& cfg, common::league::packet& held);
// Removes the taken files from the inbound directory.
void remove_taken(const config& cfg, const intake& in);

}  // namespace league
