/*
 * Sells radio and TV hours, and runs the literature handout. One routine, buy_airtime, serves both
 * kinds of airtime, with an airtime value choosing the field, the price and the wording. It reads
 * the record, refuses a caller with no church or a full cap, and takes 10 minutes. It shows the
 * offer, asks for hours against the record as read, then checks both money and cap again inside
 * update_stats before charging. literature adds members at once from the record the menu last
 * read.
 */
#include "door/town/media.h"

#include <cstdint>

#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

// Cap on the total hours of each kind held at once; the refusal text states 20 literally.
constexpr int kMostHours = 20;

// What differs between buying radio and TV time.
struct airtime {
  // A pointer to member, so the same code reads and writes either radtime or tvtime.
  int16_t common::player::*hours;
  float price;
  const char* enough;
  const char* title;
  const char* kind;
  const char* cost;
};

constexpr airtime kRadio{&common::player::radtime,
                         2000.0f,
                         "\n\rYou have enough radio time already!",
                         "Welcome to KGOD 96.9FM Radio, Sales Department!",
                         " of radio time.\n\r\n\r",
                         "\n\rRadio time will cost you "};

constexpr airtime kTv{&common::player::tvtime,
                      10000.0f,
                      "\n\rYou have enough TV time already!",
                      "Welcome to KGOD Channel 69 TV Studios, Sales Department!",
                      " of TV time.\n\r\n\r",
                      "\n\rTV time will cost you "};

void show_offer(const airtime& a, int held) {
  od_set_attrib(13);
  od_disp_str(a.title);
  od_set_attrib(11);
  od_disp_str("\n\r\n\rYou have ");
  od_set_attrib(10);
  od_printf(" $%1.0f", static_cast<double>(stats.money));
  od_set_attrib(11);
  od_disp_str(" and ");
  od_set_attrib(10);
  od_printf("%d", held);
  od_set_attrib(11);
  od_disp_str(" hour");
  plural(held);
  od_disp_str(a.kind);
  od_disp_str(a.cost);
  od_set_attrib(10);
  od_printf("$%1.0f", static_cast<double>(a.price));
  od_set_attrib(11);
  od_disp_str(" an hour.");
}

void not_enough_money() {
  od_set_attrib(13);
  od_disp_str("\n\r\n\rYou don't have enough money!");
}

void show_bought(const airtime& a, int n) {
  od_set_attrib(11);
  od_disp_str("\n\r\n\rOK. You have bought ");
  od_set_attrib(10);
  od_printf("%1.0f", static_cast<double>(n));
  od_set_attrib(11);
  od_disp_str(" hour");
  plural(n);
  od_disp_str(a.kind);
}

// Asks until the number of hours is affordable and within the cap. No hours
// cost nothing, so the caller can always leave, even with a record whose
// money is below zero or no number at all.
int ask_hours(const airtime& a, int held) {
  for (;;) {
    od_set_attrib(11);
    od_disp_str("\n\r\n\rHow many hours would you like to buy? >");
    od_set_attrib(10);
    const int n = read_num();
    // The product is taken in double. For example, 3 radio hours need 3 * 2000 = 6000 or more in
    // cash.
    const bool affordable = n == 0 || n * static_cast<double>(a.price) <= stats.money;
    // For example, with 15 hours held, at most 5 more are accepted.
    const bool within_cap = n <= kMostHours - held;
    if (!affordable) not_enough_money();
    if (!within_cap) {
      od_set_attrib(13);
      od_disp_str("\n\r\n\rYou can't have more than 20 total.");
    }
    if (affordable && within_cap) return n;
  }
}

void buy_airtime(int pn, const airtime& a) {
  od_clr_scr();
  od_set_attrib(11);
  getstats(pn);
  if (stats.church == 0) {
    od_set_attrib(13);
    od_disp_str("\n\rGet a church first!\n\r\n\r");
  } else if (stats.*a.hours >= kMostHours) {
    od_set_attrib(11);
    od_disp_str(a.enough);
  } else {
    // The visit to the sales department takes its time, hours bought or not.
    update_stats(pn, [](common::player& p) { p.plytime = static_cast<int16_t>(p.plytime - 10); });
    const int held = stats.*a.hours;
    show_offer(a, held);
    const int n = ask_hours(a, held);
    // Counted again on the record the purchase changes: another node may have
    // taken money while the caller typed.
    bool bought = false;
    update_stats(pn, [&](common::player& p) {
      const double price = n * static_cast<double>(a.price);
      // If either check fails on the fresh record, nothing is changed and `bought` stays false, so
      // the caller is told he lacks the money.
      if (price > p.money || p.*a.hours + n > kMostHours) return;
      p.money = static_cast<float>(p.money - price);
      p.*a.hours = static_cast<int16_t>(p.*a.hours + n);
      bought = true;
    });
    if (bought) show_bought(a, n);
    else not_enough_money();
  }
  od_set_attrib(14);
  od_disp_str("\n\r\n\rPress any key...");
  od_get_key(true);
}

}  // namespace

void literature(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  // Works from `stats` as the menu last read it; no getstats is done here.
  if (stats.church == 0) {
    od_disp_str("\n\rNobody is going to come to a church that doesn't exist!");
  } else if (stats.congsize + stats.choir >= 10 * stats.church - 2) {
    od_disp_str("\n\rYour church is full!");
  } else {
    int r = platform::random(5);
    // Rolls under 2 are raised to 2, so a handout always brings at least two members.
    if (r < 2) r = 2;
    od_disp_str("\n\rYou hand out literature to passers by. ");
    od_set_attrib(10);
    od_printf("%d", r);
    od_set_attrib(11);
    od_disp_str(" of them actually\n\r");
    od_disp_str("looked interested.\n\r\n\r");
    update_stats(pn, [&](common::player& p) {
      p.congsize = static_cast<int16_t>(p.congsize + r);
      p.plytime = static_cast<int16_t>(p.plytime - 20);
    });
  }
  od_set_attrib(10);
  od_disp_str("\n\r\n\rPress any key....");
  od_get_key(true);
}

void buy_radio(int pn) { buy_airtime(pn, kRadio); }
void buy_tv(int pn) { buy_airtime(pn, kTv); }
