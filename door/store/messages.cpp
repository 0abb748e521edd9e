/*
 * Keeps the one-line message queue in two shared files. One is the recipient table, one signed
 * byte per slot, where zero or less marks a free slot; the other holds the fixed-size texts. A
 * posting takes the lowest free slot, locks that text's region and stages the text and the
 * recipient byte into one change. update_and_post adds the sender's player record to that same
 * change, opening the player file before the queue. msgdisp copies the caller's messages under
 * holds that say nothing to him, shows them, then reopens the table exclusively to free only the
 * slots that still hold the same text.
 */
#include "door/store/messages.h"

#include <vector>

#include "door/store/data_files.h"
#include "door/store/day_file.h"
#include "door/store/player_file.h"
#include "kit/od.h"

common::message_text message;
common::recipient_table who_to;

namespace {

using common::kMessageFile;
using common::kMessageSize;
using common::kRecipientFile;
using platform::Access;
using platform::Sharing;

// Texts are packed back to back, so slot 3 starts at 3 * kMessageSize.
constexpr uint64_t msg_offset(int mesg) { return static_cast<uint64_t>(mesg) * kMessageSize; }

void read_table(platform::SharedFile& f) {
  // who_to is transferred as raw bytes with its element count as the byte count, so each entry
  // must stay one byte.
  std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(who_to.data()), who_to.size());
  store::read_exact(f, kRecipientFile, 0, bytes);
}

void write_table(platform::SharedFile& f) {
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(who_to.data()), who_to.size());
  store::write_exact(f, kRecipientFile, 0, bytes);
}

platform::SharedFile open_texts(Access access) {
  return store::open_data(kMessageFile, access, Sharing::deny_write, store::kWaitForever);
}

common::message_text read_text(platform::SharedFile& texts, int mesg) {
  common::message_text text;
  store::read_region(texts, kMessageFile, msg_offset(mesg),
                     std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.bytes.data()), kMessageSize));
  return text;
}

// A message as it was copied for the caller.
struct copied_message {
  int mesg;
  common::message_text text;
};

// The messages waiting for pn, in slot order, copied while the recipient
// table is denied to posters; nothing is said to the caller meanwhile.
std::vector<copied_message> copy_waiting(int pn) {
  // The table is opened denying writers, so no posting can change a recipient while the texts are
  // copied; other readers may share it.
  auto table = store::open_data(kRecipientFile, Access::read, Sharing::deny_write, store::kWaitForever);
  read_table(table);
  auto texts = open_texts(Access::read);
  std::vector<copied_message> waiting;
  for (int i = 0; i < common::kMessages; ++i)
    if (who_to[i] == pn) waiting.push_back({i, read_text(texts, i)});
  return waiting;
}

// Frees the slots of the messages shown, each only while it still holds
// what was shown: a message posted meanwhile, perhaps into a slot another
// node of the same player freed, waits for the next login.
void remove_shown(int pn, const std::vector<copied_message>& shown) {
  // With nothing shown there is nothing to free, and no exclusive open is made.
  if (shown.empty()) return;
  auto table = store::open_data(kRecipientFile, Access::read_write, Sharing::deny_read_write,
                                store::kWaitForever);
  read_table(table);
  auto texts = open_texts(Access::read);
  for (const copied_message& m : shown)
    if (who_to[m.mesg] == pn && read_text(texts, m.mesg) == m.text) who_to[m.mesg] = 0;
  write_table(table);
}

}  // namespace

int next_msg(const common::recipient_table& table) {
  // The scan starts at slot 0 and takes any entry at or below zero. A table with every entry
  // positive returns -1.
  for (int i = 0; i < common::kMessages; ++i)
    if (table[i] <= 0) return i;
  return -1;
}

message_queue_hold::message_queue_hold()
    : table_(store::open_data(kRecipientFile, Access::read_write, Sharing::deny_read_write,
                              store::kWaitForever)),
      texts_(store::open_data(kMessageFile, Access::write, Sharing::deny_write,
                              store::kWaitForever)) {
  // who_to is filled while the table is held exclusively, so next_msg in stage_post sees a table
  // no other node can change before the commit.
  read_table(table_);
}

bool message_queue_hold::stage_post(platform::Change& change, int to, std::string_view text) {
  const int mesg = next_msg(who_to);
  if (mesg < 0) return false;
  message.set(text);
  // The text region is locked before staging, because stage needs the handle to hold those bytes
  // until the commit.
  store::lock_region(texts_, msg_offset(mesg), kMessageSize);
  store::stage(change, texts_, kMessageFile, msg_offset(mesg),
               std::span(reinterpret_cast<const uint8_t*>(message.bytes.data()), kMessageSize));
  // who_to is updated and only that one byte, at offset mesg, is staged, so the rest of the table
  // is not rewritten.
  who_to[mesg] = static_cast<int8_t>(to);
  store::stage(change, table_, kRecipientFile, static_cast<uint64_t>(mesg),
               std::span(reinterpret_cast<const uint8_t*>(&who_to[mesg]), 1));
  return true;
}

bool update_and_post(int pn, int to, const std::function<std::string(common::player&)>& change) {
  player_file_hold players;
  if (!players.owners_known(pn, to)) return false;
  common::player record = players.read(pn);
  const std::string text = change(record);
  // The queue is opened only once the player file is held, the order the hold classes require.
  message_queue_hold queue;
  platform::Change both;
  queue.stage_post(both, to, text);
  players.stage(both, pn, record);
  // kPlayerFile only names the file in the error a failed commit reports. This single commit
  // writes the text, the recipient byte and the record together.
  store::commit(both, common::kPlayerFile);
  stats = record;
  return true;
}

void post_message(int to, std::string_view text) {
  message_queue_hold queue;
  platform::Change change;
  // A full queue stages nothing, so nothing is committed.
  if (queue.stage_post(change, to, text)) store::commit(change, kRecipientFile);
}

void msgdisp(int pn, int days_away) {
  od_clr_scr();
  od_disp_str("Since you were on last, these things happened...\n\r\n\r");
  // A single day away is not mentioned. delete_days comes from daze, the record reset_days_away
  // last read.
  if (days_away > 1) {
    od_set_attrib(13);
    od_disp_str("You have been gone for ");
    od_printf("%d days.\n\r", days_away);
    od_disp_str("Inactive players will be deleted after ");
    od_printf("%d days.\n\r", daze.delete_days);
  }
  od_set_attrib(10);
  // The copies are taken, and the handles opened for them go out of scope, before anything is
  // printed.
  const std::vector<copied_message> waiting = copy_waiting(pn);
  for (const copied_message& m : waiting) od_printf("\n\r%s", m.text.shown().c_str());
  remove_shown(pn, waiting);
  od_disp_str("\n\r\n\rAll messages have been seen.");
  od_disp_str("\n\rPress any key...");
  od_get_key(true);
}
