/*
 * Runs the Shaz Blvd streets: moving between them and buying the church on the current one.
 * setup_church refreshes the global stats record, prices the church and screens the offer against
 * that snapshot. buy_church then checks the money again inside update_stats on the stored record
 * and applies the purchase there. Only afterwards does it ask for a name, which a second update
 * saves. move charges its time before asking where to go.
 */
#include "door/town/streets.h"

#include <algorithm>
#include <string>

#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "kit/od.h"

namespace {

constexpr int kChurchNameLength = 50;

void not_enough_money() {
  od_set_attrib(14);
  od_disp_str("\n\r\n\rYou don't have enough money!\n\r\n\r");
  od_set_attrib(11);
}

std::string read_church_name() {
  // One extra byte holds the terminator after a name of up to kChurchNameLength characters.
  char name[kChurchNameLength + 1];
  od_set_attrib(10);
  od_input_str(name, kChurchNameLength, 0x20, 0x7F);
  od_set_attrib(11);
  od_printf("\n\r\n\r%s? (y/N)", name);
  return name;
}

// Asks until the caller confirms a name.
std::string name_church() {
  od_disp_str("\n\r\n\r");
  od_disp_str("OK, looks like you've bought yourself a church. What would\n\r");
  od_disp_str("you like to name it? (50 chars)");
  std::string name = read_church_name();
  od_set_attrib(10);
  // Only Y, in either case through upcase, accepts the name; any other key asks for a new one.
  while (upcase(od_get_key(true)) != 'Y') {
    od_set_attrib(11);
    od_disp_str("\n\rOK, what then?");
    name = read_church_name();
    od_set_attrib(10);
  }
  od_set_attrib(11);
  return name;
}

// The church is bought as the caller says yes, the money counted again on
// the record the purchase changes (another node may have taken some), and
// then named. A church left unnamed keeps the name the record held.
void buy_church(int pn, float price) {
  const int street = stats.street;
  bool bought = false;
  update_stats(pn, [&](common::player& p) {
    if (p.money < price) return;
    // street was read from the stats snapshot before this update. Righteousness rises by the
    // street number and is capped at 1000: 990 on street 20 gives 1000.
    p.rightlvl = static_cast<int16_t>(std::min(p.rightlvl + street, 1000));
    p.church = static_cast<int16_t>(street);
    p.money -= price;
    // Buying a church costs 50 of the player's remaining time.
    p.plytime = static_cast<int16_t>(p.plytime - 50);
    bought = true;
  });
  if (!bought) {
    not_enough_money();
    return;
  }
  const std::string name = name_church();
  update_stats(pn, [&](common::player& p) { p.churchnam.set(name); });
  od_disp_str("\n\r\n\rOK, the ");
  od_set_attrib(10);
  od_printf("%s", name.c_str());
  od_set_attrib(11);
  od_disp_str(" Church is now in business.\n\r");
  od_disp_str("For buying this church, your righteousness level went up");
  od_set_attrib(10);
  od_printf("\n\r%d", street);
  od_set_attrib(11);
  od_disp_str(" points.\n\r");
}

}  // namespace

// Computed in double and narrowed to float: street 3 gives 3*3*100 - 0.05 = 899.95.
float church_price(int street) { return static_cast<float>(street * street * 100.0 - 0.05); }

void move(int pn) {
  od_set_attrib(11);
  od_clr_scr();
  // A move takes its time wherever it goes.
  update_stats(pn, [](common::player& p) { p.plytime = static_cast<int16_t>(p.plytime - 5); });
  od_disp_str("\n\rMove to which street? (1 - 99) >");
  od_set_attrib(10);
  int street = read_num();
  // Numbers outside 1..99 ask again; the five minutes were already charged above.
  while (street < 1 || street > 99) {
    od_disp_str("\n\rMove to which street? (1 - 99) >");
    street = read_num();
  }
  od_set_attrib(11);
  update_stats(pn, [&](common::player& p) { p.street = static_cast<int16_t>(street); });
}

void setup_church(int pn) {
  getstats(pn);
  od_set_attrib(11);
  const float price = church_price(stats.street);
  od_clr_scr();
  od_disp_str("There is a church for sale here. Is it worth ");
  od_set_attrib(10);
  od_printf("$%4.2f", price);
  od_set_attrib(11);
  od_disp_str(" to you? (Y/N) >");
  od_set_attrib(10);
  const char answer = read_yes_no();
  od_set_attrib(11);
  // Only 'N' declines. The checks run in order, so owning a church on this street or a higher one
  // refuses before money is looked at.
  if (answer == 'N') {
    od_disp_str("\n\r\n\rOh, well...");
  } else if (stats.church >= stats.street) {
    od_disp_str("\n\r\n\r");
    od_disp_str("You take another look at this scum hole and decide ");
    od_disp_str("you don't want it!\n\r\n\r");
  } else if (stats.money < price) {
    // This check uses the snapshot from getstats; buy_church checks again on the stored record.
    not_enough_money();
  } else {
    buy_church(pn, price);
  }
  od_disp_str("\n\rPress any key to continue...");
  od_get_key(true);
}
