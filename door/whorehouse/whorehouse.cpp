/*
 * Runs the whorehouse menu and the commands on it that live here: preaching at the Bashful Bandit,
 * with three outcomes chosen at random, and being caught and thrown out the back. whore() reads
 * the player record with getstats, dispatches each key through the kCommands table, then reads the
 * record again. Commands change the record only through update_stats, so the menu sees their time
 * costs only after that second read. whores_converted reads the shared `stats` record, so it
 * depends on the menu having read it first.
 */
#include "door/whorehouse/whorehouse.h"

#include <algorithm>
#include <cstdint>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "door/whorehouse/bar.h"
#include "door/whorehouse/exits.h"
#include "door/whorehouse/hooker.h"
#include "door/whorehouse/sabotage.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

// The same limit guards entry and every pass of the menu loop. A player with 15 minutes or fewer
// cannot enter, and the menu closes once a command leaves him there.
constexpr int kLeastMinutes = 15;

// Keys are matched after upcase, so lower-case letters work too. 'X' has no handler; whore()
// leaves its loop on that key itself.
const command kCommands[] = {
    {'A', "] Convert Whores to your religion\n\r", convert_whore},
    {'B', "] Sabotage another evangelist\n\r", sabotage},
    {'C', "] Buy a drink\n\r", buy_drink},
    {'D', "] Go to the Restroom\n\r", to_restroom},
    {'E', "] Slip out the back door\n\r", to_alley},
    {'F', "] Masturbate\n\r", w_masturbate},
    {'G', "] Talk to a Hooker\n\r", hooker_help},
    {'X', "] Exit whorehouse\n\r\n\r", nullptr},
};

void draw_menu() {
  od_clr_scr();
  od_set_attrib(13);
  od_disp_str("Welcome to the Heavenly Hostess House of Ill Repute.\n\r\n\r");
  od_set_attrib(10);
  od_disp_str("You can...\n\r");
  draw_commands(kCommands, 11, 10);
  od_set_attrib(10);
  od_disp_str("What'll it be? >");
}

// N is taken from the array, so a text table can gain or lose lines without any count to update.
template <std::size_t N>
void show(const char* const (&lines)[N]) {
  for (const char* line : lines) od_disp_str(line);
}

// Shared by the death and the escape outcomes. Both tables passed in have exactly five lines, as
// the parameter type demands.
void guido_fires(const char* const (&aim)[5]) {
  od_clr_scr();
  od_set_attrib(10);
  show(aim);
  od_set_attrib(140);
  od_disp_str("RAT TAT TAT RAT TAT TAT.....\n\r");
}

constexpr const char* kKilledAim[] = {
    "Guido just opened a violin case and pulled", " out a sub machine gun.\n\r",
    "He points the weapon at you and pulls the ", "trigger.\n\r\n\r", "You hear....\n\r"};

constexpr const char* kTunnel[] = {"You open your eyes and see a white tunnel...you ",
                                   "feel yourself\n\r",
                                   "being pulled towards it.  You feel peaceful.\n\r",
                                   "Suddenly you hear a booming voice....\n\r"};

constexpr const char* kVerdict[] = {"The voice says, \"YOU IDIOT!...EVERYONE KNOWS YOU",
                                    " CAN'T PREACH\n\r",
                                    "AT THE BASHFUL BANDIT AND LIVE.  I OUGHT TO ",
                                    "SEND YOU TO HELL\n\r",
                                    "FOR BEING SO STUPID.\"  The voice pauses.....",
                                    "\"NAH\", it says, \"\n\r",
                                    "I'LL JUST SEND YOU BACK TO EARTH.  YOU'LL ",
                                    "HAVE TO START ALL\n\r",
                                    "OVER AGAIN TOMORROW.  YOU'VE LOST YOUR CHURCH ",
                                    "AND ALL OF YOUR\n\r",
                                    "EARTHLY POSSESSIONS.  I WILL LEND YOU SOME MONEY",
                                    " TO START.  NEXT\n\r",
                                    "TIME DON'T BE SO STUPID!\n\r\n\r"};

constexpr const char* kAlive[] = {"The voice fades...the tunnel fades...", "you're alive!\n\r",
                                  "Too bad you're out of time.....see ya tomorrow!\n\r"};

// Guido's gun: the player loses his church and all he owns, keeps his
// traveller's checks, welfare papers and drinks, and is lent $15000.
void killed_by_guido(int pn) {
  guido_fires(kKilledAim);
  od_set_attrib(10);
  show(kTunnel);
  od_set_attrib(9);
  show(kVerdict);
  od_set_attrib(10);
  show(kAlive);
  // Only the listed fields change, so the traveller's checks, welfare papers and drinks named
  // above survive the killing.
  update_stats(pn, [](common::player& p) {
    p.money = 15000.0f;
    p.street = 1;
    p.church = 0;
    p.congsize = 0;
    p.radtime = 0;
    p.tvtime = 0;
    p.wardrobe = 0;
    p.scandal = 0;
    p.choir = 0;
    p.rightlvl = 0;
    p.plytime = 0;
    p.svcfact = 0;
    p.churchnam.set("");
  });
  od_disp_str("\n\rPress any key to continue....");
  od_get_key(true);
}

constexpr const char* kGlory[] = {"That is assuming, of course, that you have ",
                                  "room for them.\n\r",
                                  "You look at Guido and notice he has tears ",
                                  "in his eyes.\n\r",
                                  "The sun breaks through the clouds and ",
                                  "you feel the glory\n\r",
                                  "of God upon you.\n\r\n\r"};

constexpr const char* kNoChurch[] = {"Too bad you don't have a church...you",
                                     " don't have any \n\r", "place for the whores!\n\r\n\r"};

// Ten new members, up to the seats the choir leaves free (zero, not less,
// when the choir takes them all), and 100 points of righteousness. `stats` is the record as the
// menu last read it.
void whores_converted(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  od_disp_str("PRAISE THE LORD!\n\r\n\r");
  od_set_attrib(10);
  od_disp_str("    You just converted ");
  od_set_attrib(11);
  od_disp_str("10");
  od_set_attrib(10);
  od_disp_str(" whores to your congregation!\n\r");
  show(kGlory);
  // Tested on the record read before the update below. The update's seat cap, 10 * church, is
  // already zero for a player without a church, so he gains no members.
  if (stats.church == 0) show(kNoChurch);
  od_disp_str("Your ");
  od_set_attrib(11);
  od_disp_str("righteousness level ");
  od_set_attrib(10);
  od_disp_str("goes up ");
  od_set_attrib(11);
  od_disp_str("100");
  od_set_attrib(10);
  od_disp_str(" points.");
  update_stats(pn, [](common::player& p) {
    p.rightlvl = bounded(p.rightlvl + 100, -1000, 1000);
    // The std::max keeps the upper bound from falling below the lower one. With church 3 and choir
    // 35, 10 * 3 - 35 is -5, which std::max turns into 0, so congsize becomes 0. With choir 25 and
    // congsize 2, the bound is 5, and 2 + 10 = 12 is held to 5.
    p.congsize = bounded(p.congsize + 10, 0, std::max(10 * p.church - p.choir, 0));
    // The arithmetic happens in int, and the cast narrows the result back for the field.
    // Conversion costs 75 minutes, and the menu may close afterwards on the 15-minute limit.
    p.plytime = static_cast<int16_t>(p.plytime - 75);
  });
  od_disp_str("\n\r\n\rPress any key to continue .....");
  od_get_key(true);
}

constexpr const char* kShotAtAim[] = {
    "Guido just opened a violin case and pulled ", "out a sub machine gun.\n\r",
    "He points the weapon at you and pulls ", "the trigger.\n\r", "You hear....\n\r"};

constexpr const char* kEscape[] = {
    "You run for your life.....bullets are whizzing ", "by your ears!\n\r",
    "You manage to escape...but your mission failed.\n\r",
    "Oh, well. You can always try again later.\n\r\n\r", "Press any key to continue......"};

void shot_at(int pn) {
  guido_fires(kShotAtAim);
  od_set_attrib(10);
  show(kEscape);
  // Escaping costs 90 minutes, more than a successful conversion.
  update_stats(pn, [](common::player& p) { p.plytime = static_cast<int16_t>(p.plytime - 90); });
  od_get_key(true);
}

constexpr const char* kSwagger[] = {
    "You swagger into the Bashful Bandit whorehouse...ready to preach.\n\r",
    "You look around and see ten whores in lingerie and off in the corner\n\r",
    "you see Guido their pimp.  Guido scowls at you.\n\r",
    "You know you have nothing to fear preaching at the Bashful Bandit\n\r",
    "because GAWD is on your side.\n\r\n\r",
    "Yet, you do feel a little bit of fear.....\n\r\n\r"};

constexpr const char* kCaught[] = {"Ahh...yes. This seems like a good place to have sex in the\n\r",
                                   "evangelical way. You are sure that no one will notice. You\n\r",
                                   "have a seat in a dark corner and quietly begin to...\n\r\n\r"};

}  // namespace

void whore(int pn) {
  getstats(pn);
  // Nothing is shown when the player has too little time; the caller stays wherever it was.
  if (stats.plytime <= kLeastMinutes) return;
  for (;;) {
    draw_menu();
    const char key = upcase(od_get_key(true));
    run_command(kCommands, key, pn);
    // The command may have spent time or thrown the player out, so the record is reread before
    // deciding whether to show the menu again.
    getstats(pn);
    if (key == 'X' || stats.plytime <= kLeastMinutes) return;
  }
}

void convert_whore(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  show(kSwagger);
  od_set_attrib(10);
  od_disp_str("Continue to preach?  <Y/N>");
  // Any answer but 'N' goes on to preach.
  if (read_yes_no() == 'N') {
    od_set_attrib(12);
    od_disp_str("\n\r\n\rCOWARD!!!\n\r");
    od_set_attrib(10);
    od_disp_str("\n\r\n\rPress any key to wimp outta here.");
    od_get_key(true);
    return;
  }
  od_set_attrib(10);
  // The thresholds split the draw into three bands. A draw up to 13 kills the player, 14 to 66
  // converts the whores, and anything higher gets him shot at but alive.
  const int perchance = platform::random(100);
  if (perchance <= 13)
    killed_by_guido(pn);
  else if (perchance <= 66)
    whores_converted(pn);
  else
    shot_at(pn);
}

void w_masturbate(int pn) {
  od_clr_scr();
  od_set_attrib(13);
  show(kCaught);
  od_set_attrib(11);
  od_disp_str("Press any key to begin beating off...");
  od_get_key(true);
  od_set_attrib(14);
  // The pauses between lines pace the scene before the reveal.
  od_sleep(500);
  od_disp_str("\n\rAaahhhhh....\n\r\n\r");
  od_sleep(1500);
  od_disp_str("Ooohhh!...\n\r\n\r");
  od_sleep(1500);
  od_set_attrib(140);
  od_disp_str("YOU'VE BEEN CAUGHT!!!!\n\r\n\r");
  od_set_attrib(10);
  od_disp_str("Press any key to see what happens to you...");
  od_get_key(true);
  od_clr_scr();
  od_set_attrib(14);
  od_disp_str("A hooker has seen what you were doing. She shouts,");
  od_set_attrib(13);
  od_disp_str(" \"Bruno!!!\n\r");
  od_disp_str("We've got another 'Darev' in here! Toss him out the back!\"\n\r");
  od_set_attrib(11);
  od_disp_str("\n\rBruno does just that...\n\r\n\r");
  od_set_attrib(10);
  od_disp_str("Press any key to get booted outta here...");
  od_get_key(true);
  // Ends in the back-door command, the same one as menu key E. The menu loop then rereads the
  // record.
  to_alley(pn);
}
