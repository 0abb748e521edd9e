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

// Makes `user_name` a player with `handle`, choosing the slot while both
// files are held: the slot already holding that name (left as it is), else
// `wanted` if it is still free, else the first free slot. The handle and
// the name are one change, so that a door ending at any point leaves either
// the whole player or a free slot. Returns the slot, or 0 when every slot is
// taken. `usrnames` holds the table as written, `stats` the new record.
int register_player(std::string_view user_name, int wanted, std::string_view handle);

// Logs the caller in: returns his slot, or 0 when the game is full.
int chkuser();
