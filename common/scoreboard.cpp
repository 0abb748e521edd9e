/*
 * Formats one scoreboard row per player and classifies a player's standing by righteousness, using
 * one pair of thresholds for both the label and its colour.
 */
#include "common/scoreboard.h"

#include <cstdio>

namespace common {
namespace {

constexpr std::size_t kHandleColumn = 36;

}  // namespace

const char* alignment(int rightlvl) {
  // Strictly above 100 is good and strictly below -100 is evil, so -100 through 100 is neutral.
  if (rightlvl > 100) return "GOOD           ";
  if (rightlvl < -100) return "EVIL           ";
  return "NEUTRAL        ";
}

int alignment_colour(int rightlvl) {
  if (rightlvl > 100) return 10;
  if (rightlvl < -100) return 12;
  return 7;
}

std::string score_row(const player& p) {
  std::string row = p.handle.str();
  if (row.size() < kHandleColumn) row.append(kHandleColumn - row.size(), ' ');
  row += alignment(p.rightlvl);
  char members[16];
  std::snprintf(members, sizeof members, "%5d", p.congsize);
  return row + members;
}

std::string printable(std::string text) {
  for (char& c : text)
    if (c < 0x20 || c > 0x7e) c = '?';
  return text;
}

}  // namespace common
