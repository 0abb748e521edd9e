/*
 * Shows players to the caller: his own statistics, the scoreboard, one rival's record, and the
 * rival chooser used by spy. Which slots are taken comes from `usrnames`, read afresh before
 * listing. Each player's record is then loaded with getstats into the shared `stats`. After any of
 * these screens, `stats` may hold another player's record, so the caller's own record must be read
 * again. The main menu does this after every command. Spying charges the spy through
 * update_and_post, with a hang-up hook covering the time spent choosing.
 */
#include "door/town/standing.h"

#include <string>

#include "common/scoreboard.h"
#include "door/frame/text_helpers.h"
#include "door/store/data_files.h"
#include "door/store/messages.h"
#include "door/store/player_file.h"
#include "door/store/user_names.h"
#include "door/town/league.h"
#include "door/supply/supply_store.h"
#include "kit/od.h"

namespace {

constexpr int kRowsPerPage = 13;

// Labels are drawn in colour 11, and the value overloads below use colour 10.
void label(const char* text) {
  od_set_attrib(11);
  od_disp_str(text);
}

void value(int n) {
  od_set_attrib(10);
  od_printf("%d", n);
}

void value(const std::string& text) {
  od_set_attrib(10);
  od_printf("%s", text.c_str());
}

// "<before><n><unit>[s]<after>" with the number as the value.
void counted(const char* before, int n, const char* unit, const char* after) {
  label(before);
  value(n);
  label(unit);
  plural(n);
  od_disp_str(after);
}

// Depends on `usrnames` as last read; every caller reads it before listing.
bool occupied(int slot) { return !usrnames[slot].empty(); }

void own_church_line() {
  if (stats.church == 0) {
    label("You have no church.\n\r");
    return;
  }
  label("You have a church at ");
  value(stats.church);
  suffix(stats.church);
  od_disp_str(" and Shaz Blvd.\n\r");
}

void score_row() {
  // The row colour follows the player's righteousness level.
  od_set_attrib(common::alignment_colour(stats.rightlvl));
  od_disp_str(common::score_row(stats).c_str());
  od_disp_str("\n\r");
}

// Lists the other players; returns how many there are.
int list_rivals(int pn) {
  int listed = 0;
  for (int slot = common::kFirstSlot; slot <= common::kLastSlot; ++slot) {
    // Empty slots and the caller's own slot are skipped.
    if (!occupied(slot) || slot == pn) continue;
    // Overwrites `stats` with this rival's record.
    getstats(slot);
    od_printf("\n\r%d) %s", slot, stats.handle.shown().c_str());
    ++listed;
  }
  return listed;
}

bool is_rival(int slot, int pn) {
  // The range is tested first, so `usrnames` is only indexed for a valid slot.
  return slot >= common::kFirstSlot && slot <= common::kLastSlot && occupied(slot) && slot != pn;
}

void show_rival(int victim) {
  od_clr_scr();
  od_set_attrib(11);
  getstats(victim);
  od_disp_str("The Right Reverend ");
  value(stats.handle.shown());
  if (stats.church < 1) {
    label(" has no church.\n\r");
  } else {
    label(" is pastor of the \n\r");
    value(stats.churchnam.shown());
    label(" Church at ");
    od_printf("%d", stats.church);
    suffix(stats.church);
    od_disp_str(" and Shaz Blvd.\n\r");
  }
  if (stats.wardrobe != 0) {
    od_disp_str("Best inventory item is a ");
    od_set_attrib(10);
    od_printf("%s.\n\r", best_item(stats.wardrobe).c_str());
  } else {
    od_disp_str("Wearing jeans and a T-shirt.\n\r");
  }
  label("Cash on hand ");
  od_set_attrib(10);
  od_printf("$%3.2f\n\r", static_cast<double>(stats.money));
  counted("Involved in ", stats.scandal, " sex scandal", ".\n\r");
  label("Righteousness Level ");
  od_set_attrib(10);
  od_printf("%d\n\r", stats.rightlvl);
  counted("Congregation has ", stats.congsize, " member", ".\n\r");
  counted("Choir has ", stats.choir, " singer", ".\n\r");
}

void take_spy_minutes(common::player& p) { p.plytime = static_cast<int16_t>(p.plytime - 3); }

// The spy's three minutes and the message that names him are one change;
// false, with nothing changed, when the victim was deleted meanwhile.
bool pay_for_spying(int pn, int victim) {
  // The lambda runs on the spy's own record, and the returned text becomes the message to the
  // victim.
  return update_and_post(pn, victim, [](common::player& me) {
    take_spy_minutes(me);
    return me.handle.str() + " spied on you.";
  });
}

// A caller who leaves once there is someone to spy on still pays the
// spy's three minutes, as choosing someone would have cost him.
void charge_spy_left() { update_stats(playnum, take_spy_minutes); }

}  // namespace

// Lists every occupied slot but pn and returns the chosen slot, or 0 when there are none.
// `committed` runs only after a list has been shown, before the number is typed. From then on
// there is no way out: the prompt repeats until a listed rival's slot is entered.
int choose_rival(int pn, int colour, const char* heading, void (*committed)(int pn)) {
  od_clr_scr();
  od_set_attrib(colour);
  get_usrnames();
  od_disp_str(heading);
  if (list_rivals(pn) == 0) {
    od_set_attrib(10);
    od_disp_str("There are no other evangelists in this game!\n\r\n\r");
    od_set_attrib(11);
    od_disp_str("Press any key...");
    od_get_key(true);
    return 0;
  }
  if (committed != nullptr) committed(pn);
  od_set_attrib(11);
  od_disp_str("\n\r\n\r>");
  int rival = read_num();
  while (!is_rival(rival, pn)) {
    od_set_attrib(10);
    od_disp_str("Which player? >");
    rival = read_num();
    od_disp_str("\n\r");
  }
  return rival;
}

void view_stats(int pn) {
  getstats(pn);
  od_set_attrib(11);
  od_clr_scr();
  label("You are ");
  value(stats.handle.shown());
  label(".\n\r");
  own_church_line();
  label("Your congregation contains ");
  value(stats.congsize);
  label(" members.\n\r");
  counted("You have ", stats.radtime, " hour", " of radio time.\n\r");
  counted("You have ", stats.tvtime, " hour", " of TV time. \n\r");
  // The verb follows the singer count, so exactly one singer reads "There is 1 singer".
  label(stats.choir == 1 ? "There is " : "There are ");
  counted("", stats.choir, " singer", " in your choir.\n\r");
  label("You have $");
  od_set_attrib(10);
  od_printf("%1.2f", static_cast<double>(stats.money));
  label(".\n\r");
  counted("You are carrying ", stats.checks, " traveller's check", ".\n\r");
  if (stats.church != 0) {
    label("Church name is ");
    value(stats.churchnam.shown());
    label(".\n\r");
  }
  label("Your righteousness level is ");
  value(stats.rightlvl);
  label(".\n\r");
  counted("According to gossip, you are involved in ", stats.scandal, " sex scandal", ".\n\r");
  if (stats.wardrobe == 0) {
    label("You are carrying nothing.\n\r");
  } else {
    label("Your best inventory item is a ");
    value(best_item(stats.wardrobe));
    label(".\n\r");
  }
  if (stats.drunk == 0)
    label("You are sober.\n\r");
  else
    counted("You have had ", stats.drunk, " drink", ".\n\r");
  label("Press any key to continue...");
  od_get_key(true);
}

// The board is the same for every caller; the main menu reads his record again.
void scores(int /*pn*/) {
  od_clr_scr();
  od_set_attrib(13);
  od_printf("%s\n\r\n\r", common::kScoreTitle);
  od_set_attrib(11);
  od_printf("%s\n\r", common::kScoreHeading);
  od_set_attrib(9);
  od_printf("%s\n\r", std::string(common::kScoreRuleWidth, '*').c_str());
  get_usrnames();
  int rows = 0;
  for (int slot = common::kFirstSlot; slot <= common::kLastSlot; ++slot) {
    // The break is tested before the next slot's occupancy, so after 13 shown rows a prompt
    // appears even if only empty slots remain.
    if (rows == kRowsPerPage) {
      od_set_attrib(11);
      od_disp_str("\n\r\n\rPress any key...");
      od_get_key(true);
      od_clr_scr();
      rows = 0;
    }
    if (!occupied(slot)) continue;
    getstats(slot);
    score_row();
    ++rows;
  }
  od_set_attrib(11);
  // The league offer appears only when the league config file exists.
  if (!league_configured()) {
    od_disp_str("\n\r\n\r\n\rPress any key...");
    od_get_key(true);
    return;
  }
  od_disp_str("\n\r\n\r\n\rView the league standings? (y/N)");
  if (upcase(od_get_key(true)) == 'Y') league_standings();
}

// The spy's three minutes and the message that names him are one change,
// made before the caller sees what he came for.
void spy(int pn) {
  // The hang-up hook is set once the list appears, so a caller who hangs up while choosing still
  // pays the three minutes.
  const int victim = choose_rival(pn, 11, "Which player would you like to spy on?\n\r",
                                  [](int) { od_control.od_on_hangup = charge_spy_left; });
  // Cleared before pay_for_spying, so a later hang-up does not charge the minutes a second time.
  od_control.od_on_hangup = nullptr;
  // Nothing is shown when there was no rival or the victim was deleted meanwhile.
  if (victim == 0 || !pay_for_spying(pn, victim)) return;
  show_rival(victim);
  od_set_attrib(10);
  od_disp_str("\n\rPress any key...");
  od_get_key(true);
}
