/*
 * Serves one drink per visit to the bar. buy_drink shows the menu and sends the choice to water,
 * coffee or bad_drink. Each of these charges through pay, which checks the price, deducts it and
 * applies the drink's effects in one update_stats call on the stored record, so a player who
 * cannot pay is left unchanged. The story is shown only after payment succeeds. Blessed water adds
 * righteousness, and sometimes more time, in a second update.
 */
#include "door/whorehouse/bar.h"

#include <cstdint>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

// Highest menu number; kDrinks holds entries 0 through 10.
constexpr int kLastDrink = 10;
constexpr int kWater = 1;
constexpr int kCoffee = 10;
// Water takes this long drunk as it comes or blessed; a sunbeam on the
// blessing takes longer.
constexpr int kWaterMinutes = 5;
constexpr int kSunbeamMinutes = 10;

constexpr const char* kDrinks[] = {"0.   Leave Bar\n\r",
                                   "1.   Water  $5\n\r",
                                   "2.   Screwdriver $10\n\r",
                                   "3.   Jack and Coke $15\n\r",
                                   "4.   Screaming Orgasm $20\n\r",
                                   "5.   Sex on the Beach $25\n\r",
                                   "6.   Bloody Mary $30\n\r",
                                   "7.   Long Island Ice Tea $35\n\r",
                                   "8.   Colorado Kool-aid $40\n\r",
                                   "9.   Martini...Shaken...not stirred $45\n\r",
                                   "10.  Coffee $50\n\r\n\r"};

constexpr const char* kTooPoor =
    "Sorry Bubba, You'll have to die of thirst. You can't afford this!";

// The menu number times five dollars: drink 4 costs $20 and coffee, number 10, costs $50, matching
// kDrinks.
float price(int drinknum) { return static_cast<float>(5 * drinknum); }

// Takes the price and `change` together from the player's fresh record;
// false, with nothing changed, when he cannot pay.
template <typename Change>
bool pay(int pn, int drinknum, Change change) {
  bool served = false;
  update_stats(pn, [&](common::player& p) {
    // The price is compared with the money on the fresh record, not with the stats snapshot.
    if (price(drinknum) > p.money) return;
    p.money -= price(drinknum);
    // change runs only after the money is taken, inside the same update, so the effects and the
    // payment land together.
    change(p);
    served = true;
  });
  return served;
}

// Charges minutes of time and adds points of righteousness, with -1000 and 1000 passed to bounded
// as the limits; negative points lower it.
void pass_time(int pn, int minutes, int points) {
  update_stats(pn, [&](common::player& p) {
    p.plytime = static_cast<int16_t>(p.plytime - minutes);
    p.rightlvl = bounded(p.rightlvl + points, -1000, 1000);
  });
}

constexpr const char* kSunbeam[] = {
    "You look outside the window and notice the clouds open up.\n\r",
    "Then sun beams in and focuses right on you.\n\r",
    "You suddenly feel very righteous and decide you need to\n\r",
    "convert some whores to your religion.\n\r", "Determined...you get up to do just that.\n\r"};

// The blessing: a little righteousness most times, a sunbeam now and then.
void bless_water(int pn) {
  od_clr_scr();
  // A draw below 70 gives the mild blessing: 5 points and no extra time, because the water already
  // charged kWaterMinutes.
  if (platform::random(100) < 70) {
    od_disp_str("Blessing the water didn't do much good.\n\r");
    od_disp_str("You do feel a little more righteous..and your thirst is gone.\n\r");
    od_set_attrib(10);
    od_disp_str("\n\r\n\rPlease press any key to continue....");
    pass_time(pn, 0, 5);
    od_get_key(true);
    return;
  }
  for (const char* line : kSunbeam) od_disp_str(line);
  od_set_attrib(10);
  od_disp_str("\n\rPress any key to continue.....");
  // The water already charged 5 minutes, so 10 - 5 = 5 more brings the sunbeam to kSunbeamMinutes
  // in all, together with 40 points.
  pass_time(pn, kSunbeamMinutes - kWaterMinutes, 40);
  od_get_key(true);
}

constexpr const char* kDevilsBrew[] = {
    "You snicker to yourself as you take a drink of the devil's brew.\n\r",
    "You know no one will recognize you.\n\r", "You start to feel a little different.......\n\r",
    "You shrug off the feeling as there seems to be no IMMEDIATE effect.\n\r",
    "\n\rPlease press a key to continue"};

constexpr const char* kCoffeeTime[] = {"You sit down to have a hot cup of coffee.\n\r",
                                       "You wonder what the hell you're doing in a whorehouse.\n\r",
                                       "As you drink the coffee, you start to feel different.\n\r",
                                       "Whatever is different seems to not have ",
                                       "any IMMEDIATE effect on you.\n\r",
                                       "You drink the last few drops in your cup. ",
                                       "You stand up and leave.\n\r\n\r"};

}  // namespace

void buy_drink(int pn) {
  od_clr_scr();
  od_set_attrib(13);
  od_disp_str("Welcome to the Grin -n- Bare it Bar......\n\r\n\r");
  od_set_attrib(10);
  od_disp_str("You can buy the following drinks\n\r");
  od_set_attrib(11);
  for (const char* line : kDrinks) od_disp_str(line);
  od_set_attrib(10);
  od_disp_str("Please choose a drink or 0 to exit bar. >");
  int d = read_num();
  // Only numbers above kLastDrink are refused; 0 leaves the bar without any charge.
  while (d > kLastDrink) {
    od_set_attrib(13);
    od_disp_str("\n\rWhat menu are you ordering from? Try again >");
    d = read_num();
  }
  od_clr_scr();
  od_set_attrib(11);
  if (d == kWater)
    water(pn);
  else if (d == kCoffee)
    coffee(pn);
  else if (d != 0)
    bad_drink(pn, d);
}

// The water is paid for when it is served, before the player decides about
// the blessing, so the price is checked on the record as it is then; the
// time it takes in any case goes with the price.
void water(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  const bool served = pay(pn, kWater, [](common::player& p) {
    p.plytime = static_cast<int16_t>(p.plytime - kWaterMinutes);
  });
  if (!served) {
    od_disp_str(kTooPoor);
    od_set_attrib(10);
    od_disp_str("\n\r\n\rPress any key to continue....");
    od_get_key(true);
    return;
  }
  od_disp_str("The Bartender brings you a nice cool glass of water\n\r");
  od_disp_str("Would you like to bless the water before you drink it? (y/n) >");
  // Any answer other than Y drinks the water plain, with no further change to the record.
  if (read_yes_no() == 'Y') {
    bless_water(pn);
    return;
  }
  od_disp_str("\n\rAhhh....that hit the spot. You suddenly feel the urge to preach.");
  od_set_attrib(10);
  od_disp_str("\n\r\n\rPlease press any key to continue....");
  od_get_key(true);
}

// Called by buy_drink for menu numbers other than 0, 1 and 10. It costs five times the number, 20
// minutes, some righteousness and one step of drunkenness.
void bad_drink(int pn, int drinknum) {
  const bool served = pay(pn, drinknum, [&](common::player& p) {
    p.plytime = static_cast<int16_t>(p.plytime - 20);
    // The random loss uses half the drink number, integer-divided: drink 7 passes 3 and drink 2
    // passes 1.
    const int rightsub = platform::random(drinknum / 2);
    p.rightlvl = bounded(p.rightlvl - rightsub, -1000, 1000);
    // Each drink of this kind adds one to the drunk count; coffee is what lowers it.
    p.drunk = static_cast<int16_t>(p.drunk + 1);
  });
  if (!served) {
    od_disp_str(kTooPoor);
    od_disp_str("\n\r\n\rPress any key to continue....");
    od_get_key(true);
    return;
  }
  od_clr_scr();
  for (const char* line : kDevilsBrew) od_disp_str(line);
  od_get_key(true);
}

void coffee(int pn) {
  od_clr_scr();
  const bool served = pay(pn, kCoffee, [](common::player& p) {
    p.plytime = static_cast<int16_t>(p.plytime - 5);
    // Sobering up is random: platform::random(10) gives the amount passed to fewer with the
    // current drunk count.
    const int drunkvar = platform::random(10);
    p.drunk = fewer(p.drunk, drunkvar);
  });
  // The screen is cleared again after the update, whether or not the coffee was paid for.
  od_clr_scr();
  if (!served) {
    od_set_attrib(14);
    od_disp_str("Sorry Bubba, You'll have to die of thirst.");
    od_disp_str(" You can't afford this!\n\r\n\r");
    od_set_attrib(10);
    od_disp_str("Press any key to continue....");
    od_get_key(true);
    return;
  }
  od_set_attrib(11);
  for (const char* line : kCoffeeTime) od_disp_str(line);
  od_set_attrib(10);
  od_disp_str("Please press a key to continue.....");
  od_get_key(true);
}
