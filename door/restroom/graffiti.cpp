#include "door/restroom/graffiti.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text_filter.h"
#include "door/frame/screen.h"
#include "door/restroom/scene.h"
#include "door/store/data_files.h"
#include "door/store/player_file.h"
#include "kit/od.h"

namespace {

using common::kGraffitiFile;
using platform::Access;
using platform::Sharing;

constexpr int kWallEntries = 10;
constexpr int kWallEntrySize = 160;
constexpr int kGraffitiMax = 140;
using wall_block = std::array<uint8_t, kWallEntries * kWallEntrySize>;

constexpr char kLowest = ' ';
constexpr char kHighest = 'z';
constexpr char kStockLine[] = "Here I sit broken-hearted...";

uint8_t* entry(wall_block& block, int k) { return block.data() + k * kWallEntrySize; }

bool is_empty(const wall_block& block, int k) { return block[k * kWallEntrySize] == 0; }

int first_empty(const wall_block& block) {
  for (int k = 0; k < kWallEntries; ++k)
    if (is_empty(block, k)) return k;
  return -1;
}

// Only the first byte marks an entry empty; what lies behind it stays.
void put_text(wall_block& block, int k, std::string_view text) {
  std::memcpy(entry(block, k), text.data(), text.size());
  entry(block, k)[text.size()] = 0;
}

// The whole block, read under the lock.
wall_block read_wall_block() {
  auto f = store::open_data(kGraffitiFile, Access::read, Sharing::deny_none, store::kWaitForever);
  wall_block block{};
  store::read_region(f, kGraffitiFile, 0, block);
  return block;
}

// The writer's record, changed by `deed`, joins `change`, which is then
// made whole while the player file and the walls are still held.
void commit_with_record(platform::Change& change, player_file_hold& players, int pn,
                        void (*deed)(common::player&)) {
  common::player me = players.read(pn);
  deed(me);
  players.stage(change, pn, me);
  store::commit(change, common::kPlayerFile);
  stats = me;
}

void shame(common::player& p) { p.rightlvl = bounded(p.rightlvl - 20, -1000, 1000); }

void good_deed(common::player& p) {
  p.rightlvl = bounded(p.rightlvl + 20, -1000, 1000);
  p.plytime = fewer(p.plytime, 40);
}

// Writes `line` into the lowest empty entry at the moment of writing, under
// the lock, so lines written meanwhile on other nodes stay; the line and
// the writer's shame are one change. False, with nothing changed, when the
// walls are full.
bool place_graffiti(int pn, std::string_view line) {
  player_file_hold players;  // held first, as every change holds its files
  players.owners_known(pn, pn);
  auto f =
      store::open_data(kGraffitiFile, Access::read_write, Sharing::deny_none, store::kWaitForever);
  store::lock_region(f, 0, sizeof(wall_block));
  wall_block block{};
  store::read_exact(f, kGraffitiFile, 0, block);
  const int k = first_empty(block);
  if (k < 0) return false;
  put_text(block, k, line);
  platform::Change change;
  store::stage(change, f, kGraffitiFile, static_cast<uint64_t>(k) * kWallEntrySize,
               std::span<const uint8_t>(entry(block, k), kWallEntrySize));
  commit_with_record(change, players, pn, shame);
  return true;
}

// The text of entry k, up to its NUL, as it may be shown.
std::string wall_text(const wall_block& block, int k) {
  const auto* text = reinterpret_cast<const char*>(block.data() + k * kWallEntrySize);
  return common::printable(std::string_view(text, strnlen(text, kWallEntrySize)));
}

}  // namespace

void read_walls() {
  od_clr_scr();
  od_set_attrib(13);
  const wall_block block = read_wall_block();
  for (int k = 0; k < kWallEntries; ++k)
    if (!is_empty(block, k)) od_printf("%s\n\r", wall_text(block, k).c_str());
  wait_for_key(10, "\n\rPress any key...");
}

// The line goes where there is room when it is written, not where there was
// room when the writer began to type.
void write_walls(int pn) {
  od_set_attrib(13);
  const bool room = first_empty(read_wall_block()) >= 0;
  od_clr_scr();
  if (!room) {
    od_disp_str("There is no space left on the walls! \n\r");
  } else {
    say(11, "What would you like to say? [140 chars] \n\r>");
    od_set_attrib(10);
    char line[kGraffitiMax + 1];
    od_input_str(line, kGraffitiMax, kLowest, kHighest);
    bool shamed = true;
    if (line[0] == '\0')
      update_stats(pn, shame);
    else
      shamed = place_graffiti(pn, line);
    if (shamed) {
      say(14, "\n\rShame on you! Don't you know your sysop has to scrub these walls?\n\r");
      od_set_attrib(10);
    } else {
      say(13, "\n\rThere is no space left on the walls! \n\r");
    }
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}

namespace {

// Clears the walls down to the stock line, with the scrubber's reward in
// the same change; false when they are clean enough. They stay shut to every
// other node from the read to the write.
bool clear_walls(int pn) {
  player_file_hold players;  // held first, as every change holds its files
  players.owners_known(pn, pn);
  auto f = store::open_data(kGraffitiFile, Access::read_write, Sharing::deny_read_write,
                            store::kWaitForever);
  wall_block block{};
  store::read_exact(f, kGraffitiFile, 0, block);
  if (is_empty(block, 1)) return false;
  for (int k = 0; k < kWallEntries; ++k) entry(block, k)[0] = 0;
  put_text(block, 0, kStockLine);
  platform::Change change;
  store::stage(change, f, kGraffitiFile, 0, block);
  commit_with_record(change, players, pn, good_deed);
  return true;
}

}  // namespace

// The walls are released before the reward and before a word to the caller.
void scrub_walls(int pn) {
  od_clr_scr();
  od_set_attrib(13);
  if (!clear_walls(pn)) {
    od_disp_str("The walls are clean enough!\n\r");
  } else {
    od_disp_str("For doing this good deed, your righteousness level\n\r");
    od_disp_str("went up 20 points.\n\r");
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}
