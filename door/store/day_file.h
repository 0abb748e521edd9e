#pragma once
// The day-tracking file: maintenance runs since each slot last finished a
// visit, and the sysop's deletion limit.

#include "common/records.h"

extern common::lastonxxx daze;

// Reads the record into `daze`, sharing the file with everyone.
void read_daze();
// The caller finished a visit today: his counter goes back to 0.
void reset_days_away(int pn);
