#pragma once
// The user-name table: the BBS name of the player in each slot. An empty
// entry marks a free slot.

#include <string_view>

#include "common/records.h"

extern common::name_table usrnames;
// A second copy, for the money shop.
extern common::name_table usernames;

void get_usrnames();
void get_usernames();
// Writes entry pn of `usrnames` into the file.
void wrt_usrnames(int pn);

// Claims a slot for `user_name` at the moment of writing: the slot already
// holding that name, else `wanted` if it is still free, else the first free
// slot. Returns the slot, or 0 when every slot is taken. `usrnames` holds the
// table as written.
int claim_slot(std::string_view user_name, int wanted);

// Logs the caller in: returns his slot, or 0 when the game is full.
int chkuser();
