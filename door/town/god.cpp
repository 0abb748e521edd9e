/*
 * Decides at login whether the game has been won. Every divine record is read; if any is marked
 * won, that slot is the winner and nobody is judged. Otherwise only a caller whose church is on
 * street 99 hears God. complaint tests the conditions in a fixed order, and the first unmet one is
 * shown and broadcast to rivals. When none is unmet, record_win writes the caller's divine record
 * and he wins. Both the records and the player stats are read again on every call.
 */
#include "door/town/god.h"

#include <array>
#include <string>

#include "door/store/data_files.h"
#include "door/store/messages.h"
#include "door/store/player_file.h"
#include "kit/od.h"

namespace {

using common::kGodFile;
using common::kGodSize;
using platform::Access;
using platform::Sharing;

constexpr int kLastStreet = 99;
// Players with a church above this street hear of a displeased rival.
constexpr int kHearsOfGodFrom = 5;

// One divine record per slot, indexed by slot number and refilled whole by read_god.
std::array<common::godxxx, common::kSlots> god;

void read_god() {
  auto f = store::open_data(kGodFile, Access::read, Sharing::deny_none, store::kWaitForever);
  // All records are read as one region and then decoded in kGodSize-byte slices.
  std::array<uint8_t, kGodSize * common::kSlots> bytes{};
  store::read_region(f, kGodFile, 0, bytes);
  for (int k = 0; k < common::kSlots; ++k)
    god[k] = common::decode_god(std::span<const uint8_t, kGodSize>(bytes.data() + k * kGodSize,
                                                                   kGodSize));
}

void record_win(int pn) {
  god[pn].won = common::kWon;
  auto f = store::open_data(kGodFile, Access::write, Sharing::deny_none, store::kWaitForever);
  // Only the winner's record is rewritten, at offset pn * kGodSize, so the other slots in the file
  // are left as they are.
  store::write_region(f, kGodFile, static_cast<uint64_t>(pn) * kGodSize,
                      common::encode_god(god[pn]));
}

// What still displeases God, or nullptr when nothing does.
const char* complaint(const common::player& p) {
  // Only the first failing test is shown. For example, a full choir with wardrobe 9 (the Gold
  // Cross but no Cadillac) gets the car complaint, even if the player is also drunk or short of
  // money.
  if (p.choir < 99) return " BUT YOUR PUNY LITTLE CHOIR DISPLEASES ME!\n\r";
  if (p.wardrobe < 9) return " BUT YOUR WARDROBE DISPLEASES ME! GO BUY SOME CLOTHES!\n\r";
  if (p.wardrobe < 10) return " BUT THAT CAR YOU'RE DRIVING IS A PIECE OF CRAP!\n\r";
  if (p.drunk > 0) return " HEY! YOU'VE BEEN DRINKING, HAVEN'T YOU?\n\r";
  if (p.money < 5000000.0f) return " BUT YOU CAN'T AFFORD TO BUY THE CHURCH I WANT YOU IN!\n\r";
  return nullptr;
}

// Every other player with a church of some size hears that pn talked to
// God; the messages are one change. `stats` holds the last record read.
void broadcast(int pn, const std::string& handle) {
  const std::string text = handle + " talked to God.";
  bool hears[common::kSlots] = {};
  for (int s = 0; s < common::kSlots; ++s) {
    getstats(s);
    // Each getstats overwrites `stats`, so `hears` is settled for every slot before the message
    // queue is held.
    hears[s] = stats.church > kHearsOfGodFrom && s != pn;
  }
  message_queue_hold queue;
  platform::Change change;
  for (int s = 0; s < common::kSlots; ++s)
    if (hears[s]) queue.stage_post(change, s, text);
  store::commit(change, common::kRecipientFile);
}

}  // namespace

int talk_to_god(int pn) {
  od_clr_scr();
  read_god();
  // An earlier win is found before the caller's record is read, so the rest of the judgement never
  // runs once the game is won.
  for (int k = 0; k < common::kSlots; ++k)
    if (god[k].won == common::kWon) return k;

  getstats(pn);
  if (stats.church != kLastStreet) return 0;
  const std::string handle = stats.handle.str();
  od_set_attrib(14);
  od_printf(" HELLO, %s, THIS IS GOD!\n\r\n\r", handle.c_str());
  od_disp_str(" I AM IMPRESSED WITH THE WORK YOU HAVE DONE ON THIS EARTH,\n\r");
  if (const char* why = complaint(stats)) {
    od_disp_str(why);
    broadcast(pn, handle);
    od_set_attrib(10);
    od_disp_str("\n\r\n\rPress any key..");
    od_get_key(true);
    return 0;
  }
  od_disp_str(" AND I WANT YOU TO BE THE NEW OWNER OF THE HERESY HOUSE TEMPLE\n\r");
  od_disp_str(" OF WORSHIP! CONGRATULATIONS! YOU HAVE WON THE GAME!\n\r");
  record_win(pn);
  od_set_attrib(11);
  od_disp_str("\n\r\n\rPress any key...");
  od_get_key(true);
  od_send_file("church");
  od_get_key(true);
  return pn;
}
