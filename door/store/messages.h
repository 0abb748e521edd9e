#pragma once
// The message queue: one-line messages that a player reads at his next
// login. msg.dat holds the texts, msgwaits.dat the recipient of each.

#include <string_view>

#include "common/records.h"

// The text of the message being posted or shown.
extern common::message_text message;
// The recipient table as last read.
extern common::recipient_table who_to;

// Lowest free message slot in `who_to`, or -1 when the queue is full.
int next_msg(const common::recipient_table& table);
// Stores `message` in message slot mesg.
void wrt_msg(int mesg);
// Reads message slot mesg into `message`.
void get_msg(int mesg);

// Posts `text` (cut to 74 characters) to player slot `to`. The text is in
// place before the slot is given to the recipient, and the recipient table
// is held for the whole posting, so a login never shows a half-posted
// message. A full queue drops the message.
void post_message(int to, std::string_view text);

// Shows the caller's days away (from two on) and every message waiting for
// slot pn, then removes the messages shown. No file is held while the
// caller is written to.
void msgdisp(int pn, int days_away);
