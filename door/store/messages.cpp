#include "door/store/messages.h"

#include "door/store/data_files.h"
#include "door/store/day_file.h"
#include "kit/od.h"

common::message_text message;
common::recipient_table who_to;

namespace {

using common::kMessageFile;
using common::kMessageSize;
using common::kRecipientFile;
using platform::Access;
using platform::Sharing;

// The recipient table held open while messages are shown; closed before the
// door waits for a key on the way out.
platform::SharedFile* held_table = nullptr;

void get_msg_gave_up() {
  if (held_table != nullptr) held_table->close();
  od_clr_scr();
  od_disp_str("Error opening message file! Please tell your sysop.");
  od_disp_str("\n\r\n\rPress any key to exit...");
  od_get_key(true);
  od_exit(0, false);
}

constexpr store::retry_policy kGetPolicy{50, 500, "\n\rWaiting for disk access\n\r",
                                         get_msg_gave_up};
// A login waits a little longer between tries of the recipient table.
constexpr store::retry_policy kDisplayPolicy{0, 1000, nullptr, nullptr};

constexpr uint64_t msg_offset(int mesg) { return static_cast<uint64_t>(mesg) * kMessageSize; }

void read_table(platform::SharedFile& f) {
  std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(who_to.data()), who_to.size());
  store::read_exact(f, kRecipientFile, 0, bytes);
}

void write_table(platform::SharedFile& f) {
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(who_to.data()), who_to.size());
  store::write_exact(f, kRecipientFile, 0, bytes);
}

}  // namespace

int next_msg(const common::recipient_table& table) {
  for (int i = 0; i < common::kMessages; ++i)
    if (table[i] <= 0) return i;
  return -1;
}

void get_msg(int mesg) {
  auto f = store::open_data(kMessageFile, Access::read, Sharing::deny_read_write, kGetPolicy);
  store::read_region(f, kMessageFile, msg_offset(mesg),
                     std::span<uint8_t>(reinterpret_cast<uint8_t*>(message.bytes.data()),
                                        kMessageSize));
}

message_queue_hold::message_queue_hold()
    : table_(store::open_data(kRecipientFile, Access::read_write, Sharing::deny_read_write,
                              store::kWaitForever)),
      texts_(store::open_data(kMessageFile, Access::write, Sharing::deny_write,
                              store::kWaitForever)) {
  read_table(table_);
}

bool message_queue_hold::stage_post(platform::Change& change, int to, std::string_view text) {
  const int mesg = next_msg(who_to);
  if (mesg < 0) return false;
  message.set(text);
  store::lock_region(texts_, msg_offset(mesg), kMessageSize);
  store::stage(change, texts_, kMessageFile, msg_offset(mesg),
               std::span(reinterpret_cast<const uint8_t*>(message.bytes.data()), kMessageSize));
  who_to[mesg] = static_cast<int8_t>(to);
  store::stage(change, table_, kRecipientFile, static_cast<uint64_t>(mesg),
               std::span(reinterpret_cast<const uint8_t*>(&who_to[mesg]), 1));
  return true;
}

void post_message(int to, std::string_view text) {
  message_queue_hold queue;
  platform::Change change;
  if (queue.stage_post(change, to, text)) store::commit(change, kRecipientFile);
}

void msgdisp(int pn) {
  od_clr_scr();
  od_disp_str("Since you were on last, these things happened...\n\r\n\r");
  read_daze();
  if (daze.days_since[pn] > 1) {
    od_set_attrib(13);
    od_disp_str("You have been gone for ");
    od_printf("%d days.\n\r", daze.days_since[pn]);
    od_disp_str("Inactive players will be deleted after ");
    od_printf("%d days.\n\r", daze.delete_days);
  }
  od_set_attrib(10);
  {
    auto f = store::open_data(kRecipientFile, Access::read_write, Sharing::deny_read_write,
                              kDisplayPolicy);
    held_table = &f;
    read_table(f);
    for (int i = 0; i < common::kMessages; ++i) {
      if (who_to[i] != pn) continue;
      get_msg(i);
      od_printf("\n\r%s", message.str().c_str());
      who_to[i] = 0;
    }
    write_table(f);
    held_table = nullptr;
  }
  od_disp_str("\n\r\n\rAll messages have been seen.");
  od_disp_str("\n\rPress any key...");
  od_get_key(true);
}
