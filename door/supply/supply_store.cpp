/*
 * Runs the supply store, where a player can buy only the item after the last one he owns, and
 * keeps the item names that other screens show. init_inv copies the names from the fixed table
 * into `inventory`, which must happen before any name is shown. faker reads the caller's record
 * and picks item wardrobe + 1. sell asks the price, then charges inside update_stats so that the
 * money check is made on the record being changed. best_item maps a wardrobe count back to a name.
 */
#include "door/supply/supply_store.h"

#include <algorithm>

#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "kit/od.h"

std::array<std::string, kItems + 1> inventory;

namespace {

struct item {
  const char* name;
  const char* picture;  // display file sent after the purchase: .ans, or .asc for ASCII
};

// Row 0 is empty, so each index equals the wardrobe count of a player who owns that item as his
// best.
constexpr item kItemTable[kItems + 1] = {
    {"", ""},
    {"Ordained Minister's Certificate", "certify"},
    {"Holy Bible", "bible"},
    {"Handkerchief with onion", "onion"},
    {"Brown Suit", "brsuit"},
    {"Black Suit", "blsuit"},
    {"Conservative Tie", "tie"},
    {"Bouffant Wig", "wig"},
    {"Gold Tooth", "teeth"},
    {"Gold Cross", "cross"},
    {"Cadillac", "caddy"},
};

void sell(int pn, int w) {
  const float price = item_price(w);
  od_disp_str("Reverend Zorozedavuvu has a ");
  od_set_attrib(10);
  od_printf("%s\n\r", inventory[w].c_str());
  od_set_attrib(11);
  od_disp_str("for sale. Is it worth ");
  od_set_attrib(10);
  od_printf("$%1.2f", price);
  od_set_attrib(11);
  od_disp_str(" to you? (y/n) >");
  od_set_attrib(10);
  const char answer = read_yes_no();
  od_disp_str("\n\r");
  if (answer == 'N') {
    od_disp_str("Oh, well.\n\r");
    return;
  }
  // Counted on the record the purchase changes: another node may have taken
  // money while the caller answered.
  bool bought = false;
  update_stats(pn, [&](common::player& p) {
    // The purchase is all or nothing: short of the price, the record stays unchanged and `bought`
    // stays false.
    if (p.money < price) return;
    p.money -= price;
    // Each purchase also costs 15 minutes of play time and raises the wardrobe count by one.
    p.plytime = static_cast<int16_t>(p.plytime - 15);
    p.wardrobe = static_cast<int16_t>(p.wardrobe + 1);
    bought = true;
  });
  if (!bought) {
    od_disp_str("You don't have enough money!\n\r");
    return;
  }
  od_set_attrib(11);
  od_disp_str("OK. You now own a ");
  od_set_attrib(10);
  od_printf("%s.\n\r", inventory[w].c_str());
  od_disp_str("\n\r\n\rPress any key...");
  od_get_key(true);
  od_send_file(kItemTable[w].picture);
}

}  // namespace

void init_inv() {
  for (int n = 1; n <= kItems; ++n) inventory[n] = kItemTable[n].name;
}

const std::string& best_item(int wardrobe) {
  // Clamped, so a negative wardrobe gives the empty row 0 and a count above 10 gives the Cadillac.
  return inventory[static_cast<std::size_t>(std::clamp(wardrobe, 0, kItems))];
}

// For example, n = 1 costs 1000 - 901 = $99, n = 2 costs $3099, and n = 10 costs $99099.
float item_price(int n) { return static_cast<float>(1000 * n * n - 901); }

void faker(int pn) {
  getstats(pn);
  od_clr_scr();
  od_set_attrib(13);
  od_disp_str("Welcome to Zirir Uduviriruvoz's Evangelical Supply Store!\n\r\n\r");
  od_set_attrib(11);
  // The max keeps a negative wardrobe offering item 1. A wardrobe of 10 gives w = 11, which is
  // above kItems, so nothing is offered.
  const int w = std::max(stats.wardrobe + 1, 1);
  if (w > kItems)
    od_disp_str("Reverend Zorozedavuvu has nothing to sell you.\n\r");
  else
    sell(pn, w);
  od_disp_str("\n\rPress any key....");
  od_get_key(true);
}
