/*
 * Reads and writes fixed-size player records by slot in the shared player file, taking a region
 * lock on the slot for each transfer. getstats and wrt_stats hold the file alone and give up with
 * an error screen after 50 failed opens; gstats and wstats share it and wait without limit.
 * Read-modify-write changes go through player_file_hold: it opens the file exclusively, checks the
 * name table, reads slots and stages new records for one journal commit. update_two_stats and
 * update_stats wrap that hold and refresh the global stats afterwards.
 */
#include "door/store/player_file.h"

#include <string>

#include "door/store/data_files.h"
#include "door/store/user_names.h"
#include "kit/od.h"

common::player stats;
int playnum = 0;

namespace {

using common::kPlayerFile;
using common::kPlayerSize;
using platform::Access;
using platform::Sharing;

// Records are packed from offset 0, so slot 2 starts at 2 * kPlayerSize.
constexpr uint64_t slot_offset(int pn) { return static_cast<uint64_t>(pn) * kPlayerSize; }

// Both give-up screens wait for a key and leave through od_exit; only the read one clears the
// screen first.
void read_gave_up() {
  od_clr_scr();
  od_set_attrib(14);
  od_disp_str("Error opening data files! Please inform your sysop.\n\r\n\r");
  od_disp_str("Press any key to exit...");
  od_get_key(true);
  od_exit(0, false);
}

void write_gave_up() {
  od_disp_str("Error opening data files! Please inform your sysop.\n\r\n\r");
  od_disp_str("Press any key to exit...");
  od_get_key(true);
  od_exit(0, false);
}

// Up to 50 failed opens with a 500 ms wait each, showing the waiting text from the 10th on, before
// the give-up screen.
constexpr store::retry_policy kReadPolicy{50, 500, "\n\rWaiting for disk access\n\r", read_gave_up};
constexpr store::retry_policy kWritePolicy{50, 500, "\n\rWaiting for disk access...\n\r",
                                           write_gave_up};

common::player read_slot(platform::SharedFile& f, int pn) {
  common::player_bytes bytes{};
  store::read_region(f, kPlayerFile, slot_offset(pn), bytes);
  return common::decode_player(bytes);
}

void write_slot(platform::SharedFile& f, int pn, const common::player& record) {
  store::write_region(f, kPlayerFile, slot_offset(pn), common::encode_player(record));
}

}  // namespace

void getstats(int pn) {
  auto f = store::open_data(kPlayerFile, Access::read, Sharing::deny_read_write, kReadPolicy);
  stats = read_slot(f, pn);
}

void wrt_stats(int pn) {
  auto f = store::open_data(kPlayerFile, Access::write, Sharing::deny_read_write, kWritePolicy);
  write_slot(f, pn, stats);
}

common::player gstats(int pn) {
  // Opened with no denial, so other nodes may use the file at the same time; only the slot's
  // region lock covers the read.
  auto f = store::open_data(kPlayerFile, Access::read, Sharing::deny_none, store::kWaitForever);
  return read_slot(f, pn);
}

void wstats(const common::player& record, int pn) {
  auto f = store::open_data(kPlayerFile, Access::write, Sharing::deny_write, store::kWaitForever);
  write_slot(f, pn, record);
}

player_file_hold::player_file_hold()
    : f_(store::open_data(kPlayerFile, Access::read_write, Sharing::deny_read_write, kReadPolicy)) {}

common::player player_file_hold::read(int pn) { return read_slot(f_, pn); }

void player_file_hold::release() { f_.close(); }

void player_file_hold::stage(platform::Change& change, int pn, const common::player& record) {
  // The slot's region is locked before staging, since the handle must hold those bytes until the
  // commit.
  store::lock_region(f_, slot_offset(pn), kPlayerSize);
  store::stage(change, f_, kPlayerFile, slot_offset(pn), common::encode_player(record));
}

namespace {

[[noreturn]] void caller_gone() {
  od_setup_error("player slot " + std::to_string(playnum) + " of " + common::kNameFile.name +
                     " no longer holds this caller's name (was he deleted during his visit?); "
                     "the door ended without writing to it",
                 "Error opening data files! Please inform your sysop.\n\r");
}

}  // namespace

// Read on the player file's hold, so that the change is made for the slots'
// owners of that moment: the caller's own slot must still hold his name (a
// maintenance run may have deleted him, and a newcomer taken the slot), and
// another player's slot must not have been freed.
bool player_file_hold::owners_known(int pn, int other) {
  const common::name_table names = read_names();
  for (const int slot : {pn, other})
    if (slot == playnum && playnum != 0 && !is_callers(names, slot)) {
      release();
      caller_gone();
    }
  // The same slot passed twice is always accepted; otherwise an empty name marks a freed slot.
  return other == pn || !names[other].empty();
}

bool update_two_stats(int pn, int other,
                      const std::function<void(common::player&, common::player&)>& change) {
  player_file_hold file;
  if (!file.owners_known(pn, other)) return false;
  common::player mine = file.read(pn);
  platform::Change both;
  // For a single slot, change gets the same record as both arguments, and only one stage follows.
  if (other == pn) {
    change(mine, mine);
  } else {
    common::player theirs = file.read(other);
    change(mine, theirs);
    // The other player's record is staged before the caller's, and both go into the one commit.
    file.stage(both, other, theirs);
  }
  file.stage(both, pn, mine);
  store::commit(both, kPlayerFile);
  // stats is set only after the commit returns; a failed commit ends the door before this line.
  stats = mine;
  return true;
}

void update_stats(int pn, const std::function<void(common::player&)>& change) {
  // The second argument is ignored; since pn is passed twice, it is the same record anyway.
  update_two_stats(pn, pn, [&](common::player& record, common::player&) { change(record); });
}
