/*
 * Runs the Money Shoppe, which sells traveller's checks, wires money to another player and cashes
 * checks back into money. Each service shows figures from gstats, then makes its change inside
 * update_stats or update_two_stats. It decides again on the record handed to the lambda and
 * reports from flags the lambda sets. Recipients are judged against the user-name table, which is
 * reloaded before listing and after a failed wire. money_store runs one service per visit.
 */
#include "door/alley/money_shop.h"

#include <cstdint>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/restroom/scene.h"
#include "door/store/player_file.h"
#include "door/store/user_names.h"
#include "kit/od.h"

namespace {

constexpr int kCheckPrice = 105;
constexpr int kWirePrice = 110;
constexpr int kCheckValue = 100;
// checks is an int16_t, so no player may hold more than its largest value.
constexpr int kMostChecks = INT16_MAX;

void pocket_pool(const char* what) {
  od_disp_str("You feel around in your pockets and find that you don't have\n\r");
  od_disp_str(what);
  od_disp_str("here before the clerk thinks you're playing pocket pool!\n\r\n\r");
}

void buy_checks(int pn) {
  od_clr_scr();
  say(11, "$100 Traveller's checks are $105 each.\n\r\n\r");
  od_disp_str("You have $");
  od_set_attrib(10);
  od_printf("%1.2f.\n\r\n\r", static_cast<double>(gstats(pn).money));
  say(11, "How many would you like to buy? (99 max) >");
  const int n = read_num();
  od_disp_str("\n\r\n\r");
  od_set_attrib(10);
  // Checks cost $105 each and are worth $100 when cashed, so 4 checks cost $420.
  const int cost = kCheckPrice * n;
  bool affordable = false;
  bool bought = false;
  update_stats(pn, [&](common::player& p) {
    affordable = cost <= p.money;
    // The sum is done in int, so 32760 held plus 10 bought is 32770 and is refused instead of
    // wrapping.
    if (!affordable || p.checks + n > kMostChecks) return;
    p.money = static_cast<float>(p.money - cost);
    p.checks = static_cast<int16_t>(p.checks + n);
    bought = true;
  });
  // A lack of money is reported first, then the cap.
  if (!affordable) {
    pocket_pool("enough money to pay for these checks. You had better get out of\n\r");
  } else if (!bought) {
    od_disp_str("The clerk says you can't carry more than 32767 traveller's checks.\n\r\n\r");
  } else {
    od_printf("OK. You have purchased %d traveller's check", n);
    plural(n);
    od_disp_str(".\n\r\n\r");
  }
  wait_for_key(11, "\n\rPress any key...");
}

bool can_receive(int slot, int pn) {
  // A slot can receive if it is in 1..24, has a name in the table and is not the sender's own.
  return slot >= common::kFirstSlot && slot <= common::kLastSlot && !usernames[slot].empty() &&
         slot != pn;
}

// Lists the players who can receive a wire; returns how many there are.
int list_recipients(int pn) {
  // Reloading the name table first keeps the list in step with the current players.
  get_usernames();
  od_set_attrib(10);
  int listed = 0;
  for (int slot = common::kFirstSlot; slot <= common::kLastSlot; ++slot) {
    if (!can_receive(slot, pn)) continue;
    od_printf("\n\r%d) %s", slot, gstats(slot).handle.shown().c_str());
    ++listed;
  }
  return listed;
}

bool anyone_can_receive(int pn) {
  for (int slot = common::kFirstSlot; slot <= common::kLastSlot; ++slot)
    if (can_receive(slot, pn)) return true;
  return false;
}

// Asks "Which player?" until a slot that can receive is given.
int recipient_from(int slot, int pn) {
  // A slot that can already receive is returned at once, without asking.
  while (!can_receive(slot, pn)) {
    say(14, "Which player? >");
    slot = read_num();
    od_disp_str("\n\r");
  }
  return slot;
}

int ask_recipient(int pn) {
  say(11, "\n\r\n\r>");
  return recipient_from(read_num(), pn);
}

void nobody_to_wire() {
  say(10, "There are no other evangelists in this game!\n\r\n\r");
  wait_for_key(11, "Press any key...");
}

// The sender pays on his fresh record, and what he paid for is added to the
// recipient's fresh record in the same hold of the player file: money wired
// to a player who is playing elsewhere is kept by his own door's next change,
// and no dollar is lost or made if the door ends half-way.
void wire_money(int pn) {
  od_clr_scr();
  say(11, "Wire money to which player?\n\r\n\r");
  if (list_recipients(pn) == 0) {
    nobody_to_wire();
    return;
  }
  int to = ask_recipient(pn);
  od_clr_scr();
  say(11, "Wiring money to another player will cost you $110 for each\n\r");
  od_disp_str("$100. How many hundreds of dollars would you like to send?\n\r");
  say(10, "\n\rEnter amount in hundreds of dollars (99 max) >");
  const int n = read_num();
  od_disp_str("\n\r\n\r");
  // Each hundred costs the sender $110 and gives the recipient $100, so sending 5 costs $550 and
  // delivers $500.
  const int cost = kWirePrice * n;
  bool paid = false;
  const auto pay = [&](common::player& me, common::player& them) {
    // The cost is checked on the sender's fresh record; if it fails, nothing moves on either side.
    if (cost > me.money) return;
    me.money = static_cast<float>(me.money - cost);
    them.money = static_cast<float>(them.money + kCheckValue * n);
    paid = true;
  };
  // A recipient deleted since the list was read has a free slot, which
  // receives nothing: the sender names another.
  while (!update_two_stats(pn, to, pay)) {
    // The name table is reread so that the deleted recipient drops out before another is chosen.
    get_usernames();
    if (!anyone_can_receive(pn)) {
      nobody_to_wire();
      return;
    }
    // This keeps `to` if the fresh table still lists it and otherwise asks for another slot.
    to = recipient_from(to, pn);
  }
  if (paid) {
    od_disp_str("OK. The money has been sent.\n\r\n\r");
  } else {
    pocket_pool("enough money to pay for the wire. You had better get out of\n\r");
  }
  wait_for_key(11, "\n\rPress any key...");
}

void show_id_scene() {
  od_clr_scr();
  say(11, "The clerk asks you for your ID. You feel around in your\n\r");
  od_disp_str("pockets and realize that you have not even applied for a\n\r");
  od_disp_str("driver's license since you joined this game. What excuse\n\r");
  od_disp_str("will you give the clerk?\n\r\n\r");
  say(11, "[A]");
  say(10, " Couldn't you go ahead and do it just this once?\n\r");
  say(11, "[B]");
  say(10, " Uh, never mind, I'll go get a driver's license.\n\r");
  say(11, "[C]");
  say(10, " Listen, you stupid bitch! I don't need a f*$%ing\n\r");
  od_disp_str("    ID to cash traveller's checks!\n\r\n\r");
  say(11, "What are you going to charm her with? >");
}

// Only bullying the clerk gets the cash.
void charm_clerk(int pn, int n) {
  show_id_scene();
  const char excuse = read_choice("ABC");
  od_clr_scr();
  od_disp_str("\n\r\n\r");
  // Excuses A and B end the visit with no change to the record.
  if (excuse == 'A') {
    od_disp_str("The clerk just shrugs.  \"Policy is policy\", she replies.\n\r");
    return;
  }
  if (excuse == 'B') {
    od_disp_str("Good idea. You head out in search of the City of Shaz DMV.\n\r");
    return;
  }
  bool cashed = false;
  update_stats(pn, [&](common::player& p) {
    // The count is checked again on the fresh record, since cash_checks judged n against an
    // earlier read.
    if (n > p.checks) return;
    p.checks = static_cast<int16_t>(p.checks - n);
    // Cashing 3 checks removes 3 and adds $300.
    p.money = static_cast<float>(p.money + kCheckValue * n);
    cashed = true;
  });
  if (!cashed) {
    od_disp_str("You don't have that many checks any more!\n\r");
    return;
  }
  od_disp_str("The clerk replies, \"Oops! You're right. Sorry, I'm new here.\"\n\r");
  od_printf("She hands you $%1.2f in cash.\n\r", static_cast<double>(kCheckValue * n));
}

void cash_checks(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  // This count only picks the prompt and screens n; charm_clerk decides on the stored record.
  const int checks = gstats(pn).checks;
  if (checks < 1) {
    od_disp_str("You don't have any checks to cash!\n\r");
  } else {
    od_printf("You have %d traveller's check", checks);
    if (checks > 1) od_disp_str("s");
    od_disp_str(".\n\r\n\r");
    say(10, "How many would you like to cash? (99 max) >");
    const int n = read_num();
    od_disp_str("\n\r\n\r");
    // Zero, or more checks than held, ends the visit without the clerk scene.
    if (n == 0) {
      od_disp_str("Obviously you have better things to do than cash traveller's\n\r");
      od_disp_str("checks!\n\r");
    } else if (n > checks) {
      od_disp_str("You feel around in your pockets and find that you don't have\n\r");
      od_disp_str("that many checks! You had better get out of here before the\n\r");
      od_disp_str("clerk thinks you're playing pocket pool!\n\r\n\r");
    } else {
      charm_clerk(pn, n);
    }
  }
  wait_for_key(14, "\n\r\n\rPress any key...");
}

const command kServices[] = {
    {'A', "]-Buy traveller's checks\n\r", buy_checks},
    {'B', "]-Wire money to another evangelist\n\r", wire_money},
    {'C', "]-Cash traveller's checks\n\r", cash_checks},
    {'Q', "]-Get outta here\n\r", nullptr},
};

}  // namespace

void money_store(int pn) {
  od_clr_scr();
  say(13, "The Money Shoppe\n\r\n\r");
  say(11, "This place looks like the welfare office, only a little more\n\r");
  od_disp_str("modern. A clerk sits behind a bulletproof glass window.\n\r\n\r");
  draw_commands(kServices, 10, 11);
  say(11, "\n\rThe clerk says, \"Whattadaya want?\" >");
  // One service runs and then the shop is left; Q has no action.
  run_command(kServices, read_choice("ABCQ"), pn);
}
