#pragma once
// The message queue: one-line messages that a player reads at his next
// login. msg.dat holds the texts, msgwaits.dat the recipient of each.

#include <functional>
#include <string>
#include <string_view>

#include "common/records.h"
#include "platform/journal.h"
#include "platform/shared_file.h"

// The text of the message being posted.
extern common::message_text message;
// The recipient table as last read.
extern common::recipient_table who_to;

// Lowest free message slot in `who_to`, or -1 when the queue is full.
int next_msg(const common::recipient_table& table);

// The queue held for postings that are committed with other records
// (sabotage, God's broadcast): the recipient table alone, the texts against
// other writers. Taken after the player file, if at all, and before any
// other file.
class message_queue_hold {
 public:
  message_queue_hold();
  // Adds to `change` the posting of `text` (cut to 74 characters) to player
  // slot `to`: its text and its recipient. False, with nothing added, when
  // the queue is full (the message is dropped).
  bool stage_post(platform::Change& change, int to, std::string_view text);

 private:
  platform::SharedFile table_;
  platform::SharedFile texts_;
};

// Changes slot pn's record as update_stats does and posts the text `change`
// returns to player slot `to`, both in one change. False, with nothing
// changed, when `to` has become a free slot.
bool update_and_post(int pn, int to, const std::function<std::string(common::player&)>& change);

// Posts `text` (cut to 74 characters) to player slot `to`: its text and its
// recipient are one change, so a login never shows a half-posted message. A
// full queue drops the message.
void post_message(int to, std::string_view text);

// Shows the caller's days away (from two on) and every message waiting for
// slot pn, then removes the messages shown. No file is held while the
// caller is written to.
void msgdisp(int pn, int days_away);
