#pragma once
// The player file: one 177-byte record per slot, shared by every node.

#include <functional>

#include "common/records.h"
#include "platform/journal.h"
#include "platform/shared_file.h"

// The current record buffer of the game, as last read.
extern common::player stats;
// The caller's slot, 1..24; 0 when the game was full.
extern int playnum;

// Reads slot pn into `stats`, holding the file alone for the moment of the read.
void getstats(int pn);
// Writes `stats` into slot pn.
void wrt_stats(int pn);
// Reads slot pn and returns a copy, sharing the file with other readers.
common::player gstats(int pn);
// Writes the given record into slot pn.
void wstats(const common::player& record, int pn);

// The player file held alone, as update_stats holds it, for a change that
// goes with a change of another file before the hold ends (a new player's
// registration, sabotage). Opening retries as getstats does and may end the
// door.
class player_file_hold {
 public:
  player_file_hold();
  common::player read(int pn);
  // Ends the hold early, before the door talks to the caller.
  void release();
  // Reads the name table on this hold: the caller's slot (playnum) must
  // still hold his name, or the door ends with a set-up error and nothing
  // written; false when `other` has become a free slot.
  bool owners_known(int pn, int other);
  // Adds slot pn's new record to `change`, to be committed while held.
  void stage(platform::Change& change, int pn, const common::player& record);

 private:
  platform::SharedFile f_;
};

// Reads slot pn, applies `change` and writes the result back within one open
// of the file, so that a change another node made to the slot in between
// (wired money, sabotage) is never overwritten by an older copy. `stats`
// holds the result afterwards. Every change to a record goes through here.
void update_stats(int pn, const std::function<void(common::player&)>& change);

// The same for a deed between two players (a wire): both slots are read,
// changed and written within one open of the file, and both records are
// committed as one change, so the deed is made whole or not at all. When pn and other are one slot,
// both arguments are the same record. `stats` holds pn's record afterwards.
// Within the same hold the name table is read: when the caller's slot
// (playnum) no longer holds his name the door ends with a set-up error and
// nothing is written; when `other` is a free slot nothing is changed and
// the result is false.
bool update_two_stats(int pn, int other,
                      const std::function<void(common::player& mine, common::player& theirs)>& change);
