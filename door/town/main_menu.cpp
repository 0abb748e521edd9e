/*
 * Runs a caller's visit. mainmenu fills the item names, logs the caller in, lets talk_to_god end
 * the door once anyone has won, and records that he came today. It then loops: draw the menu, read
 * a key, dispatch it through the command table, and reread the record, because every command may
 * change it. The loop stops on a confirmed quit or when play time runs low. days_end then turns
 * the radio and TV hours bought into members and money, unless he quit.
 */
#include "door/town/main_menu.h"

#include <algorithm>
#include <string>

#include "door/alley/welfare.h"
#include "door/church/church_menu.h"
#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/store/day_file.h"
#include "door/store/messages.h"
#include "door/store/player_file.h"
#include "door/store/user_names.h"
#include "door/supply/supply_store.h"
#include "door/town/god.h"
#include "door/town/media.h"
#include "door/town/standing.h"
#include "door/town/streets.h"
#include "door/whorehouse/whorehouse.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

// Declared ahead because the command table names it before its definition.
void go_to_church(int pn);

const command kCommands[] = {
    {'A', "]-Buy a church here\n\r", setup_church},
    {'B', "]-View your statistics\n\r", view_stats},
    {'C', "]-Move to another street\n\r", move},
    {'D', "]-Pass out Literature\n\r", literature},
    {'E', "]-Buy Radio Time\n\r", buy_radio},
    {'F', "]-Buy TV Time\n\r", buy_tv},
    {'G', "]-Spy on another evangelist\n\r", spy},
    {'H', "]-Visit Zirir Uduviriruvoz\n\r", faker},
    {'I', "]-Visit the Whorehouse\n\r", whore},
    {'J', "]-Go to Church\n\r", go_to_church},
    {'K', "]-Apply for Welfare\n\r", apply_for_welfare},
    {'L', "]-Scoreboard\n\r", scores},
    {'Q', "]-Quit Game\n\r", nullptr},
};

void go_to_church(int pn) {
  getstats(pn);
  if (stats.church < 1) {
    od_clr_scr();
    od_set_attrib(14);
    od_disp_str("You have no church to go to!\n\r\n\r");
    wait_for_key(10, "Press any key...");
  } else if (stats.congsize < 1) {
    od_clr_scr();
    od_set_attrib(14);
    od_disp_str("Get some people to join your church first!\n\r\n\r");
    wait_for_key(10, "Press any key...");
  } else {
    church_menu(pn);
  }
}

void draw_menu() {
  od_clr_scr();
  od_set_attrib(11);
  // Play time is kept in minutes; for example, 125 is shown as "2:05".
  od_printf("%d:", stats.plytime / 60);
  if (stats.plytime % 60 < 10) od_disp_str("0");
  od_printf("%d remaining...", stats.plytime % 60);
  od_printf("You are at %d", stats.street);
  suffix(stats.street);
  od_disp_str(" and Shaz Blvd. You can:\n\r\n\r");
  draw_commands(kCommands, 11, 10);
  od_set_attrib(10);
  od_disp_str("\n\rEnter thy command >");
}

bool confirm_quit() {
  od_clr_scr();
  od_set_attrib(13);
  od_disp_str("You haven't even held a church service. Are you sure you want\n\r");
  od_disp_str("to quit? (y/N) >");
  // Only Y confirms; any other key, Enter included, keeps the caller playing.
  return upcase(od_get_key(true)) == 'Y';
}

// Radio hours bring members, up to the seats the choir leaves free; the
// members and the message that tells of them are one change.
void convert_radio() {
  const int per_hour = platform::random(10) + 1;
  update_and_post(playnum, playnum, [&](common::player& p) {
    // For example, 3 per hour with 4 radio hours gives n = 12. A church on street 5 with a choir
    // of 20 has seats = 30. A congregation of 25 would reach 37, so it is capped at 30 and the
    // capacity message replaces the count.
    const int n = per_hour * p.radtime;
    // The max keeps a choir larger than the church from making the seat count negative.
    const int seats = std::max(10 * p.church - p.choir, 0);
    int members = p.congsize + n;
    std::string text = std::to_string(n) + " new members heard about your church on the radio.";
    if (members > seats) {
      members = seats;
      text = "Your church was filled to capacity.";
    }
    p.congsize = static_cast<int16_t>(members);
    p.radtime = 0;
    return text;
  });
}

// TV hours bring money by how well the show went, with its message.
void convert_tv() {
  int f = platform::random(8);
  // A roll of 0 is raised to 1, so TV time always pays something. For example, f = 4 with 3 hours
  // adds 4 * 3 * 5000 = $60000 and "wasn't too hot".
  if (f == 0) f = 1;
  update_and_post(playnum, playnum, [&](common::player& p) {
    p.money = static_cast<float>(p.money + f * p.tvtime * 5000.0);
    p.tvtime = 0;
    if (f > 5) return std::string("Your TV show was a success!");
    if (f >= 3) return std::string("Your TV show wasn't too hot.");
    return std::string("Your TV show bombed out.");
  });
}

// `stats` is the record as the menu last read it; the conversions keep it
// current.
void days_end(bool quit) {
  if (!quit) {
    // A confirmed quit skips both conversions, so the bought hours stay on the record.
    if (stats.radtime > 0) convert_radio();
    if (stats.tvtime > 0) convert_tv();
  }
  // The days-away reset is applied again here at the day's end.
  reset_days_away(playnum);
  od_clr_scr();
  // Fewer than 5 minutes left gets the time-up notice.
  if (stats.plytime < 5) {
    od_set_attrib(11);
    od_disp_str("Your time is up for today. As anxious as you are to do the\n\r");
    od_disp_str("Lord's work, you will have to come back tomorrow.");
  }
  od_set_attrib(141);
  od_disp_str("\n\r\n\rDrive carefully on your way back to reality.");
  od_set_attrib(10);
  od_disp_str("\n\r\n\rPress a key to return to the BBS...");
  od_get_key(true);
}

// The game is over: everyone who calls hears who won, and the door ends.
[[noreturn]] void announce_winner(int winner) {
  od_clr_scr();
  od_set_attrib(14);
  getstats(winner);
  od_disp_str("We have a winner!\n\r\n\r");
  od_printf("God blessed %s with the Dudive Zerur Avovurav!\n\r\n\r", stats.handle.shown().c_str());
  od_set_attrib(11);
  od_disp_str("If you feel that God is still calling you to preach; if He is\n\r");
  od_disp_str("speaking to your heart right now, won't you please ask your\n\r");
  od_disp_str("sysop to reset the game? Hall-a-LEW-yuh!\n\r\n\r");
  od_disp_str("Press any key...");
  od_get_key(true);
  od_exit(0, false);
}

}  // namespace

void mainmenu() {
  init_inv();
  od_set_attrib(13);
  playnum = chkuser();
  // The win check comes before the full-game check, so even a caller without a slot hears who won.
  if (const int winner = talk_to_god(playnum); winner != 0) announce_winner(winner);
  if (playnum == 0) {
    od_clr_scr();
    od_disp_str("Sorry, this game is full.");
    od_sleep(3000);
    return;
  }
  // Seeded only after login and the win check, once the visit is known to go on.
  platform::seed_random(platform::visit_seed());
  // He came today, however this visit ends.
  msgdisp(playnum, reset_days_away(playnum));
  getstats(playnum);
  bool quit = false;
  // The day also ends once 3 or fewer minutes remain after a command.
  while (!quit && stats.plytime > 3) {
    draw_menu();
    const char key = upcase(od_get_key(true));
    if (key == 'Q') quit = confirm_quit();
    // Q is dispatched as well, whether or not the quit was confirmed.
    run_command(kCommands, key, playnum);
    getstats(playnum);
  }
  days_end(quit);
}
