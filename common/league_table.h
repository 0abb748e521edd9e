#pragma once
// The league table as players see it: the boards ranked by their players'
// total membership, and the league's top preachers. pbscore prints it and the
// door shows it from the standings file pbleague keeps beside the data files.

#include <string>
#include <vector>

#include "common/league_packet.h"

namespace common::league {

inline constexpr std::size_t kTopPreachers = 20;

enum class held_state { ok, missing, unreadable, damaged };
// Reads the standings file at `path` whole; it is only ever replaced by a
// rename, so no lock is needed.
held_state read_standings(const std::string& path, packet& out);

struct board_rank {
  std::string name;
  int players = 0;
  long members = 0;
};

struct preacher {
  std::string handle;
  std::string board;
  int rightlvl = 0;
  int congsize = 0;
  float money = 0.0f;
};

struct table {
  std::string league;
  std::vector<board_rank> boards;   // by members, most first
  std::vector<preacher> preachers;  // the top ones by members, then money
};

table rank(const packet& held);

// `held` with only the rows of the top preachers, in their boards: what the
// hub sends. rank() makes the same table of it.
packet top_rows(const packet& held);

struct line {
  int attribute;  // PC colour
  std::string text;
};
// The table as lines without line endings, every outside text through the
// scoreboard's printable(); `rule` draws the rules under the headings.
std::vector<line> lines(const table& t, char rule);

inline constexpr const char* kNoStandings = "No league standings have arrived yet.";

}  // namespace common::league
