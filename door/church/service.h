#pragma once
// The day's church service: a loop of service actions that stir up the
// congregation, counted in the record's service factor, ended by passing
// the offering plate. The plate sets the day's time to 0.

#include <array>

// Flags of the current service, cleared when a service starts.
extern bool healed;      // faith healing was done
extern bool called;      // an altar call was made with the choir singing
extern bool bible_read;  // the Bible was read, or tried without one

// Flags of the current church visit, cleared on entering the church.
extern int preached;  // sermons preached
extern int sung;      // the song the choir is singing, 0 = silent

// Song titles by `sung`; entry 0 is silence.
extern const std::array<const char*, 5> songs;

// Holds one service, from the opening picture to the offering.
void hold_svc(int pn);
