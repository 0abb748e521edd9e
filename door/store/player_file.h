#pragma once
// The player file: one 177-byte record per slot, shared by every node.

#include <functional>

#include "common/records.h"

// The current record buffer of the game, as last read.
extern common::player stats;
// The caller's slot, 1..24; 0 when the game was full.
extern int playnum;

// Reads slot pn into `stats`, holding the file alone for the moment of the read.
void getstats(int pn);
// Writes `stats` into slot pn.
void wrt_stats(int pn);
// Reads slot pn and returns a copy, sharing the file with other readers.
common::player gstats(int pn);
// Writes the given record into slot pn.
void wstats(const common::player& record, int pn);

// Reads slot pn, applies `change` and writes the result back within one open
// of the file, so that a change another node made to the slot in between
// (wired money, sabotage) is never overwritten by an older copy. `stats`
// holds the result afterwards. Every change to a record goes through here.
void update_stats(int pn, const std::function<void(common::player&)>& change);
