#pragma once
// The scoreboard as the door shows it and pbscore prints it: one row per
// player, his handle, where he stands (GOOD, NEUTRAL, EVIL) and the size of
// his congregation.

#include <string>

#include "common/records.h"

namespace common {

inline constexpr const char* kScoreTitle = "The Scoreboard:";
// "Pastor", blanks to the standing column, "G/N/E", "Church Membership".
inline constexpr const char* kScoreHeading =
    "Pastor                              G/N/E     Church Membership";
inline constexpr int kScoreRuleWidth = 63;

// "GOOD", "NEUTRAL" or "EVIL", each padded to 15 characters.
const char* alignment(int rightlvl);
// The row's PC colour: 10 bright green GOOD, 12 bright red EVIL, 7 grey NEUTRAL.
int alignment_colour(int rightlvl);
// The handle padded to column 36, the standing and the congregation ("%5d"),
// without a line ending.
std::string score_row(const player& p);

// Handles come from the game's files: anything but printable ASCII shows as
// '?', so a damaged record cannot send control sequences to a caller.
std::string printable(std::string text);

}  // namespace common
