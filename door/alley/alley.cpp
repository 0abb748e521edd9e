/*
 * Runs the Dark Alley menu and the crack house behind its black door. back_door redraws the alley
 * and dispatches keys through kDoors until the green door is chosen or the player's minutes fall
 * below five. crack_house either shoots the player or holds him at gunpoint, where kGunpoint
 * dispatches his choice. Each change to the player's record goes through update_stats, and the
 * messages follow from what that update did.
 */
#include "door/alley/alley.h"

#include <string>

#include "door/alley/money_shop.h"
#include "door/alley/welfare.h"
#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/restroom/scene.h"
#include "door/store/player_file.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

constexpr int kLeastMinutes = 5;
constexpr double kCrackPrice = 500.00;

// B carries no action because back_door returns on it before dispatching.
const command kDoors[] = {
    {'A', "] See what's behind the red door\n\r", post_office},
    {'B', "] See what's behind the green door\n\r", nullptr},
    {'C', "] See what's behind the black door\n\r", crack_house},
    {'D', "] See what's behind the white door\n\r", money_store},
};

void draw_alley() {
  od_clr_scr();
  say(13, "The Dark Alley\n\r\n\r");
  say(11, "This does not look like a safe place to be. There are some\n\r");
  od_disp_str("doors here. Be careful which one you try.\n\r\n\r");
  draw_commands(kDoors, 11, 10);
  say(10, "\n\r>");
}

// One time in ten the caller is shot and loses his cash, and plays on.
// The cash is gone with the shot, before the pauses that follow it.
void shot_dead(int pn) {
  std::string handle;
  update_stats(pn, [&](common::player& p) {
    handle = p.handle.shown();
    p.money = 0.0f;
  });
  say(12, "\n\r        BANG!");
  od_sleep(2000);
  od_clr_scr();
  od_sleep(1000);
  od_printf("HELLO, %s, THIS IS GOD!\n\r\n\r", handle.c_str());
  od_disp_str("I send you to do my work on this earth, and what do I find?\n\r");
  od_disp_str("Here you are lying dead on the floor of a crack house!\n\r");
  od_disp_str("I should send you to hell for being so stupid, but that\n\r");
  od_disp_str("would be too good for you. \n\r\n\r");
  od_disp_str("Obviously you can't buy crack if you don't have money...\n\r\n\r");
}

void buy_crack(int pn) {
  bool bought = false;
  update_stats(pn, [&](common::player& p) {
    // The price must be strictly exceeded, so exactly $500 is refused. From $600 the player keeps
    // $100 and loses 50 righteousness and 10 minutes.
    if (p.money <= kCrackPrice) return;
    p.money = static_cast<float>(p.money - kCrackPrice);
    p.rightlvl = bounded(p.rightlvl - 50, -1000, 1000);
    p.plytime = static_cast<int16_t>(p.plytime - 10);
    bought = true;
  });
  // The message follows the flag set on the record update_stats supplied, not on an earlier read.
  if (bought) {
    od_disp_str("You score some crack. Are you sure this something\n\r");
    od_disp_str("a preacher should be doing?\n\r");
  } else {
    od_disp_str("You try to score some crack, but you don't have\n\r");
    od_disp_str("the 500 bucks. The dealer tells you to come back\n\r");
    od_disp_str("when you have some real cash.\n\r");
  }
}

// The hospital bill takes half the cash at once, and the day is over.
void reason_with_dealer(int pn) {
  od_disp_str("The crack dealer is amused by your antics. He puts down\n\r");
  od_disp_str("the gun, picks up a baseball bat, and breaks both of your\n\r");
  od_disp_str("arms. You will have to find out tomorrow just how bad he\n\r");
  od_disp_str("messed you up, but you can bet that the hospital bill will\n\r");
  od_disp_str("be mighty expensive! \n\r");
  update_stats(pn, [](common::player& p) {
    float bill = 0.0f;
    // At $3000 the bill is $1500; at $2 or less nothing is taken.
    if (p.money > 2.00f) bill = p.money / 2;
    p.money -= bill;
    // With no minutes left, back_door's loop ends once the crack house returns.
    p.plytime = 0;
  });
}

void run_away(int /*pn*/) {
  od_disp_str("You turn around and run like hell. Bullets whiz past\n\r");
  od_disp_str("your ears! You got away this time, but maybe you had\n\r");
  od_disp_str("better stay away from crack houses from now on.\n\r");
}

const command kGunpoint[] = {
    {'A', "] Try to buy some crack\n\r", buy_crack},
    {'B', "] Attempt to reason with the guy\n\r", reason_with_dealer},
    {'C', "] Run like HELL!!!\n\r", run_away},
};

void held_at_gunpoint(int pn) {
  say(14, "A crack dealer points a gun at your head! What will you do?\n\r");
  od_disp_str("\n\r");
  draw_commands(kGunpoint, 10, 11);
  say(14, "\n\r>");
  // The prompt offers only A, B and C, and the screen is cleared and set to colour 14 before the
  // chosen action prints.
  const char key = read_choice("ABC");
  od_clr_scr();
  od_set_attrib(14);
  run_command(kGunpoint, key, pn);
}

}  // namespace

void back_door(int pn) {
  // The minutes are reread on each pass, so time spent in a room can end the alley visit.
  while (gstats(pn).plytime >= kLeastMinutes) {
    draw_alley();
    const char key = upcase(od_get_key(true));
    if (key == 'B') return;
    run_command(kDoors, key, pn);
  }
}

void crack_house(int pn) {
  od_clr_scr();
  say(14, "Oh, no! It looks like you have stumbled into a crack house!\n\r");
  // A 9 from platform::random(10) means the shot; any other value leads to the gunpoint menu.
  if (platform::random(10) == 9)
    shot_dead(pn);
  else
    held_at_gunpoint(pn);
  // Both outcomes share this final pause.
  wait_for_key(10, "\n\r\n\rPress any key...");
}
