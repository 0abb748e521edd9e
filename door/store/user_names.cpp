#include "door/store/user_names.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "door/store/data_files.h"
#include "door/store/player_file.h"
#include "door/store/presence.h"
#include "kit/od.h"

common::name_table usrnames;
common::name_table usernames;

namespace {

using common::kNameFile;
using common::kNameSize;
using common::kNameTableSize;
using platform::Access;
using platform::Sharing;

constexpr int kLoginAttempts = 20;
constexpr int kLoginWaitMs = 500;

common::name_table read_table(platform::SharedFile& f) {
  std::array<uint8_t, kNameTableSize> bytes{};
  store::read_region(f, kNameFile, 0, bytes);
  return common::decode_names(bytes);
}

void stage_entry(platform::Change& change, platform::SharedFile& f, int pn,
                 const common::name_entry& entry) {
  common::name_table one{};
  one[0] = entry;
  const auto bytes = common::encode_names(one);
  const uint64_t offset = static_cast<uint64_t>(pn) * kNameSize;
  store::lock_region(f, offset, kNameSize);
  store::stage(change, f, kNameFile, offset, std::span<const uint8_t>(bytes.data(), kNameSize));
}

int find_user(const common::name_table& table, std::string_view user_name) {
  int found = 0;
  for (int n = common::kFirstSlot; n <= common::kLastSlot; ++n)
    if (table[n].str() == user_name) found = n;
  return found;
}

int first_free(const common::name_table& table) {
  for (int n = common::kFirstSlot; n <= common::kLastSlot; ++n)
    if (table[n].empty()) return n;
  return 0;
}

// The player file must open before anything else happens; another node may
// hold it for a moment. Any other failure (no descriptor left, say) is the
// sysop's to mend.
void check_player_file() {
  for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
    od_printf("%d Opening data files\n\r", attempt);
    platform::SharedFile f;
    const platform::OpenResult r =
        f.open(common::kPlayerFile.name, Access::write, Sharing::deny_read_write, kLoginWaitMs);
    if (r == platform::OpenResult::ok) return;
    if (r != platform::OpenResult::conflict)
      od_setup_error(std::string("data file ") + common::kPlayerFile.name +
                     " cannot be opened: " + std::strerror(errno));
  }
  od_disp_str("Could not open data files. Has reset.exe been run?\n\n");
  od_disp_str("Press any key...");
  od_get_key(true);
  od_exit(0, false);
}

void word_to_the_wise() {
  od_clr_scr();
  od_set_attrib(13);
  od_disp_str("A word to the wise...\n\r\n\r");
  od_set_attrib(11);
  od_disp_str("In this game, you get ahead by being either very good or very\n\r");
  od_disp_str("evil. Make up your mind before you start which one you want\n\r");
  od_disp_str("to be and stick with it. Watch your righteousness level to see\n\r");
  od_disp_str("how you are doing. Negative numbers are evil, positive are good.\n\r");
  od_disp_str("Evil players have an easier time at first, but good players get\n\r");
  od_disp_str("a little advantage later on in the game.\n\r\n\r");
  od_disp_str("If you need more help, ask a prostitute or a church secretary. They\n\r");
  od_disp_str("can be very helpful. Now go get yourself a church, and enjoy the\n\r");
  od_disp_str("game!\n\r\n\r");
  od_set_attrib(10);
  od_disp_str("Press any key to do the Lord's work...");
  od_get_key(true);
}

void game_full() {
  od_disp_str("Sorry, this game is full!\n\r");
  od_sleep(3000);
}

}  // namespace

common::name_table read_names() {
  auto f = store::open_data(kNameFile, Access::read, Sharing::deny_read_write, store::kWaitForever);
  return read_table(f);
}

bool is_callers(const common::name_table& table, int pn) {
  return table[pn].str() == std::string_view(od_control.user_name);
}

void get_usrnames() { usrnames = read_names(); }
void get_usernames() { usernames = read_names(); }

void wrt_usrnames(int pn) {
  auto f = store::open_data(kNameFile, Access::write, Sharing::deny_read_write, store::kWaitForever);
  platform::Change change;
  stage_entry(change, f, pn, usrnames[pn]);
  store::commit(change, kNameFile);
}

// The player file first: while another node holds it the door may give up,
// and then nothing is written and nothing else is held. The handle and the
// name are one change.
int register_player(std::string_view user_name, int wanted, std::string_view handle) {
  player_file_hold players;
  auto f = store::open_data(kNameFile, Access::read_write, Sharing::deny_read_write,
                            store::kWaitForever);
  usrnames = read_table(f);
  int slot = find_user(usrnames, user_name);
  if (slot != 0) return slot;
  slot = usrnames[wanted].empty() ? wanted : first_free(usrnames);
  if (slot == 0) return 0;
  common::player record = players.read(slot);
  record.handle.set(handle);
  usrnames[slot].set(user_name);
  platform::Change change;
  players.stage(change, slot, record);
  stage_entry(change, f, slot, usrnames[slot]);
  store::commit(change, kNameFile);
  stats = record;
  return slot;
}

namespace {

// The caller's slot, made for him if he is new; 0 when the game is full.
int find_or_register() {
  get_usrnames();
  const std::string_view user_name = od_control.user_name;
  if (const int slot = find_user(usrnames, user_name); slot != 0) return slot;

  const int wanted = first_free(usrnames);
  if (wanted == 0) {
    game_full();
    return 0;
  }
  od_set_attrib(11);
  od_disp_str("Please choose a handle (2-35 chars) >");
  char handle[36];
  od_input_str(handle, 35, ' ', 'z');
  if (std::strlen(handle) < 2) od_exit(0, false);

  // Another node may have taken the slot while the handle was typed.
  const int slot = register_player(user_name, wanted, handle);
  if (slot == 0) {
    game_full();
    return 0;
  }
  word_to_the_wise();
  return slot;
}

}  // namespace

int chkuser() {
  od_clr_scr();
  check_player_file();
  od_clr_scr();
  for (;;) {
    const int slot = find_or_register();
    if (slot == 0) return 0;
    // Marked, the slot is not freed by the maintenance run. Freed before the
    // mark, it may be someone else's now: the caller is looked up again.
    store::mark_slot(slot);
    get_usrnames();
    if (is_callers(usrnames, slot)) return slot;
  }
}
