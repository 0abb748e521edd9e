#include "door/town/league.h"

#include <unistd.h>

#include <vector>

#include "common/league_table.h"
#include "kit/od.h"

namespace {

constexpr int kLinesPerPage = 20;

namespace lg = common::league;

// The table as lines, read whole before anything is shown.
std::vector<lg::line> standings_lines() {
  lg::packet held;
  switch (lg::read_standings(lg::kStandingsFile, held)) {
    case lg::held_state::ok: {
      const lg::table t = lg::rank(held);
      // A table with no boards falls through to the no-standings line, the same as a missing file.
      if (!t.boards.empty()) return lg::lines(t, '*');
      break;
    }
    case lg::held_state::missing:
      break;
    case lg::held_state::unreadable:
    case lg::held_state::damaged:
      // An unreadable or damaged file gets its own line rather than the no-standings text.
      return {{11, "The league standings cannot be read just now."}};
  }
  return {{11, lg::kNoStandings}};
}

}  // namespace

bool league_configured() { return ::access(lg::kConfigFile, F_OK) == 0; }

void league_standings() {
  const std::vector<lg::line> lines = standings_lines();
  od_clr_scr();
  int on_page = 0;
  for (const lg::line& l : lines) {
    // The page break comes before the 21st line, so exactly 20 lines produce only the final
    // prompt.
    if (on_page == kLinesPerPage) {
      od_set_attrib(11);
      od_disp_str("\n\rPress any key...");
      od_get_key(true);
      od_clr_scr();
      on_page = 0;
    }
    od_set_attrib(l.attribute);
    od_printf("%s\n\r", l.text.c_str());
    ++on_page;
  }
  od_set_attrib(11);
  od_disp_str("\n\rPress any key...");
  od_get_key(true);
}
