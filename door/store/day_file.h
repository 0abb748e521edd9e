#pragma once
// The day-tracking file: maintenance runs since each slot last finished a
// visit, and the sysop's deletion limit.

#include "common/records.h"

extern common::lastonxxx daze;

// The caller came today (at his login and again at his visit's end): his
// counter goes back to 0. Returns the count it had; `daze` holds the record.
int reset_days_away(int pn);
