/*
 * Runs the restroom menu. Each pass redraws the menu, reads one key and dispatches it through
 * kActions. The loop ends when X is pressed, or when the caller's play time drops under
 * kLeastMinutes; that time is reread from the player file on every pass. Each action changes the
 * caller's record through update_stats, so the change reaches the file at once instead of waiting
 * in memory. Toilet cleaning is built on scrub_an_hour. The masturbation count lives only in this
 * process, so it starts again at zero on every run of the door.
 */
#include "door/restroom/restroom.h"

#include <algorithm>
#include <string>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/restroom/condoms.h"
#include "door/restroom/graffiti.h"
#include "door/restroom/scene.h"
#include "door/store/player_file.h"
#include "kit/od.h"

namespace {

// Masturbations in the restroom during this run of the door.
int16_t rbeatoff = 0;

// The menu keeps running while plytime is at least this. If an action takes plytime below it, the
// next loop check ends the visit.
constexpr int kLeastMinutes = 5;
// An hour counts only after ten S presses. Four completed and confirmed hours earn clean_toilet's
// reward.
constexpr int kScrubsPerHour = 10;
constexpr int kScrubHours = 4;

// Each entry pairs a key and label with its handler. X has no handler; the restroom loop tests for
// X itself. The lambda adapts read_walls, which takes no slot.
const command kActions[] = {
    {'A', "] Use the toilet\n\r", use_toilet},
    {'B', "] Clean the toilet\n\r", clean_toilet},
    {'C', "] Pray to the toilet\n\r", pray_toilet},
    {'D', "] Buy condoms\n\r", buy_condoms},
    {'E', "] Break into the condom machine\n\r", break_condom},
    {'F', "] Read graffiti\n\r", [](int) { read_walls(); }},
    {'G', "] Write graffiti\n\r", write_walls},
    {'H', "] Wash your hands\n\r", wash_hands},
    {'I', "] Scrub the walls\n\r", scrub_walls},
    {'J', "] Masturbate\n\r", r_masturbate},
    {'X', "] Get the HELL outta here!\n\r", nullptr},
};

void draw_menu() {
  od_clr_scr();
  say(13, "Welcome to the Filthy Restroom!\n\r\n\r");
  say(11, "The smell in this place is enough to gag a maggot!\n\r");
  od_disp_str("There is a condom machine on the wall.\n\r\n\r");
  draw_commands(kActions, 10, 11);
  say(11, "\n\r>");
}

// One hour of scrubbing: ten S. False when Q ended it.
bool scrub_an_hour() {
  // Keys other than S and Q are read and ignored. Keys pass through upcase first, so lower-case s
  // and q work too.
  int scrubs = 0;
  while (scrubs < kScrubsPerHour) {
    const char key = upcase(od_get_key(true));
    if (key == 'Q') return false;
    if (key == 'S') {
      od_disp_str("SCRUB!\n\r");
      ++scrubs;
    }
  }
  return true;
}

}  // namespace

void restroom(int pn) {
  char key = '\0';
  // plytime is read with gstats on each pass rather than taken from stats, so a change another
  // node made to the slot also counts.
  while (key != 'X' && gstats(pn).plytime >= kLeastMinutes) {
    draw_menu();
    key = upcase(od_get_key(true));
    run_command(kActions, key, pn);
  }
}

void use_toilet(int pn) {
  od_clr_scr();
  say(13, "\n\rYeechhh! For using this disgusting restroom, your righteousness\n\r");
  od_disp_str("level dropped 3 points. \n\r\n\r");
  // Both changes go into one read-modify-write of the caller's slot.
  update_stats(pn, [](common::player& p) {
    p.rightlvl = bounded(p.rightlvl - 3, -1000, 1000);
    p.plytime = fewer(p.plytime, 5);
  });
  wait_for_key(11, "Press any key to flush...");
  say(14, "\n\r\n\r");
  od_disp_str("KO-WHOOOOOOOOOOOOOOOOOOOOOSSSSHHHHHH!\n\r");
  say(11, "\n\rI strongly suggest that you wash your hands now!\n\r\n\r");
  wait_for_key(10, "Press any key...");
}

void wash_hands(int pn) {
  od_clr_scr();
  say(13, "\n\rAaaaahh! So you listened to your mother after all. For\n\r");
  od_disp_str("practicing good hygiene, your righteousness level went up\n\r");
  od_disp_str("3 points.\n\r\n\r");
  update_stats(pn, [](common::player& p) {
    p.rightlvl = bounded(p.rightlvl + 3, -1000, 1000);
    p.plytime = fewer(p.plytime, 5);
  });
  wait_for_key(10, "Press any key...");
}

// Hours are charged as they are completed; God rewards only four, each one
// confirmed.
void clean_toilet(int pn) {
  od_clr_scr();
  say(11, "This fixture is so filthy that you could scrub on it all\n\r");
  od_disp_str("day and never get it clean. No doubt the other players\n\r");
  od_disp_str("will appreciate your efforts to get it clean, though.\n\r\n\r");
  say(10, "Use the \"S\" key to scrub the toilet, or \"Q\" to quit scrubbing.\n\r");
  od_set_attrib(14);
  bool rewarded = false;
  // Trace: finishing hour 1 and answering Y moves on to hour 2. Finishing hour 4 with Y sets
  // rewarded, and the loop ends. Answering N, or pressing Q mid-hour, breaks before rewarded is
  // set, so declining after hour 4 earns nothing. A Q mid-hour also charges nothing for that
  // partial hour.
  for (int hour = 1; hour <= kScrubHours; ++hour) {
    od_disp_str("\n\rOK, start scrubbing...\n\r");
    bool go_on = scrub_an_hour();
    if (go_on) {
      // Each hour is charged as soon as it is completed, before the prompt, so it stays paid even
      // if the caller then stops.
      update_stats(pn, [](common::player& p) { p.plytime = fewer(p.plytime, 60); });
      od_printf("You have been scrubbing the toilet for %d hour", hour);
      plural(hour);
      od_disp_str(".\n\r");
      od_disp_str("Do you wish to continue? (y/N) >");
      go_on = upcase(od_get_key(true)) == 'Y';
    }
    od_clr_scr();
    if (!go_on) break;
    rewarded = hour == kScrubHours;
  }
  if (rewarded) {
    update_stats(pn,
                 [](common::player& p) { p.rightlvl = bounded(p.rightlvl + 100, -1000, 1000); });
    od_disp_str("God is pleased with thy works! Thou art truly righteous!\n\r");
  } else {
    od_disp_str("No doubt you have better things to do than scrub toilets.\n\r");
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}

// Praying sober angers God, who takes ten members; a drunk's prayer sobers
// him by one drink.
void pray_toilet(int pn) {
  od_clr_scr();
  bool sober = false;
  std::string handle;
  // The decision and the change use drunk as found in the file at write time. Drunk 0 costs ten
  // members, floored at 0, so congsize 4 becomes 0; drunk 3 becomes 2. The handle is copied here
  // so the message printed after the write needs no second read.
  update_stats(pn, [&](common::player& p) {
    handle = p.handle.shown();
    sober = p.drunk < 1;
    if (sober)
      p.congsize = static_cast<int16_t>(std::max(p.congsize - 10, 0));
    else
      p.drunk = static_cast<int16_t>(p.drunk - 1);
  });
  if (sober) {
    od_set_attrib(14);
    od_printf("HELLO, %s, THIS IS GOD!\n\r\n\r", handle.c_str());
    od_disp_str("DO YOU NOT READ THE BIBLE?!? I CLEARLY STATED THAT THOU\n\r");
    od_disp_str("SHALT HAVE NO OTHER GODS BEFORE ME!\n\r\n\r");
    od_disp_str("I HAVE SYMPATHY FOR THE DRUNKARD WHO PRAYETH BEFORE THE\n\r");
    od_disp_str("PORCELAIN GOD, YET THOU ART SOBER!!!\n\r\n\r");
    od_disp_str("YE SHALT BE PUNISHED IN THY HOUSE OF WORSHIP...\n\r");
    say(13, "\n\rYou get the feeling your church is not as popular\n\r");
    od_disp_str("as it once was...\n\r");
  } else {
    say(11, "Ahhh, you pray to the great Porcelain God.\n\r\n\r");
    od_disp_str("Your head feels a little clearer, but the toilet is\n\r");
    od_disp_str("a mess!\n\r");
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}

void r_masturbate(int pn) {
  od_clr_scr();
  od_set_attrib(14);
  // rbeatoff counts scenes that reached the increment in this run. The first is shown plain, the
  // second adds a warning, and the third and later are refused with no charge.
  if (rbeatoff >= 2) {
    od_disp_str("Are you going to spend the whole game beating off?!? Try\n\r");
    od_disp_str("something else, fer chrissake!\n\r\n\r");
    wait_for_key(10, "Press any key...");
    return;
  }
  // Paid as the scene begins: its pauses are waits the caller may hang up in.
  update_stats(pn, [](common::player& p) {
    p.plytime = fewer(p.plytime, 30);
    p.rightlvl = bounded(p.rightlvl + 20, -1000, 1000);
  });
  if (rbeatoff == 1) {
    od_disp_str("Here we go again... are you sure this is the best way\n\r");
    od_disp_str("to serve God?\n\r\n\r");
    od_sleep(1500);
  }
  say(13, "Ahh...yes. This is a good place to have sex in the Evangelical\n\r");
  od_disp_str("way. You slip into a stall and quietly do your business...\n\r\n\r");
  od_set_attrib(14);
  od_sleep(2000);
  od_disp_str("Ahhh......\n\r\n\r");
  od_sleep(1000);
  od_disp_str("Ooooh.....\n\r\n\r");
  od_sleep(1000);
  od_disp_str("Schwwaaaaap! SPLAT!\n\r\n\r");
  // The count rises only here, after the charge and the pauses.
  ++rbeatoff;
  say(13, "Wasn't that great? Not as much fun as diddling choirboys,\n\r");
  od_disp_str("but at least you didn't get in trouble for it!  For having\n\r");
  od_disp_str("safe sex, your righteousness level goes up 20 points.\n\r\n\r");
  wait_for_key(10, "Press any key...");
}
