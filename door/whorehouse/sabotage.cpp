/*
 * Carries out sabotage against a rival. sabotage picks the victim with choose_rival, and
 * choose_whore reads the whore's number. attack then applies the whole deed to the player file in
 * one committed change: the attacker's payment, plus either the victim's scandal with a queued
 * message or the attacker's own loss of righteousness. The screens after attack only report the
 * outcome it returns.
 */
#include "door/whorehouse/sabotage.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/store/data_files.h"
#include "door/store/messages.h"
#include "door/store/player_file.h"
#include "door/town/standing.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

constexpr int kWhores = 10;
// The victim's scandal count is kept between 0 and this.
constexpr int kMostScandals = 25;

constexpr const char* kWhoreList[] = {"0.   WHAT????  I can't afford these whores!\n\r",
                                      "1.   Candi                $1500\n\r",
                                      "2.   Sugar                $2500\n\r",
                                      "3.   Buffy                $3500\n\r",
                                      "4.   B.J.                 $4500\n\r",
                                      "5.   Leather              $5500\n\r",
                                      "6.   Sody                 $6500\n\r",
                                      "7.   Missy                $7500\n\r",
                                      "8.   Oral Annie           $8500\n\r",
                                      "9.   Frenchie             $9500\n\r",
                                      "10.  Diva                 $10500\n\r\n\r>"};

// This tail is 44 characters long, and the rest of the message limit becomes kHandleRoom for the
// attacker's handle.
constexpr std::string_view kTail = " sabotaged you. Check your stats for losses.";
// A message holds 74 characters; a longer handle is shortened, the tail
// never.
constexpr std::size_t kHandleRoom = common::kMessageSize - 1 - kTail.size();

// Rejects only numbers above kWhores; 0 means leaving without paying.
int ask_whore() {
  od_set_attrib(11);
  int w = read_num();
  od_disp_str("\n\r\n\r");
  while (w > kWhores) {
    od_disp_str("\n\rWhat?  Are you stupid?  There are only 10 whores.  Choose again!\n\r>");
    w = read_num();
  }
  return w;
}

enum class outcome { broke, scandal, nabbed };

// The whole deed is one change: the attacker pays the whore's price and a
// quarter of an hour, and then either the victim takes the scandal (within
// his record's bounds) with the message that names the attacker, or the
// vice squad costs the attacker righteousness. `victim` gets the victim's
// handle; `stats` holds the attacker's record afterwards.
outcome attack(int pn, int p, int w, std::string& victim) {
  player_file_hold players;
  common::player a = players.read(pn);
  // stats gets the attacker's record before the money check, so even the broke outcome leaves the
  // stored values in stats.
  stats = a;
  // Whore 3 costs 3500, matching kWhoreList; on a scandal the victim then loses up to 3000.
  const float cost = static_cast<float>(1000 * w + 500);
  if (cost > a.money) return outcome::broke;
  a.money -= cost;
  a.plytime = static_cast<int16_t>(a.plytime - 15);
  platform::Change change;
  std::optional<message_queue_hold> queue;  // held until the commit
  outcome result = outcome::nabbed;
  // The range of the draw grows with w while the threshold stays 10: w = 1 draws from ten values
  // and w = 5 from fifty.
  if (platform::random(10 * w) + 1 >= 10) {
    common::player v = players.read(p);
    victim = v.handle.str();
    v.congsize = fewer(v.congsize, w);
    // The victim's money cannot fall below zero. His congregation drops through fewer by w, and
    // his righteousness by ten points per whore number.
    v.money = std::max(v.money - static_cast<float>(1000 * w), 0.0f);
    v.scandal = bounded(v.scandal + w, 0, kMostScandals);
    v.rightlvl = bounded(v.rightlvl - 10 * w, -1000, 1000);
    // The victim's record and his message go into the same change as the attacker's record, and
    // the single commit below writes them all.
    players.stage(change, p, v);
    queue.emplace();
    queue->stage_post(change, p, a.handle.str().substr(0, kHandleRoom) + std::string(kTail));
    result = outcome::scandal;
  } else {
    // When the vice squad catches the whore, the attacker loses w righteousness on top of the
    // price.
    a.rightlvl = bounded(a.rightlvl - w, -1000, 1000);
  }
  players.stage(change, pn, a);
  store::commit(change, common::kPlayerFile);
  stats = a;
  return result;
}

// The headline shows the nominal losses.
void scandal(const std::string& victim, int w) {
  od_clr_scr();
  od_set_attrib(14);
  od_disp_str("Oh, man.  What a scandal!!!  Headline news!!\n\r\n\r");
  od_set_attrib(10);
  od_printf("%s", victim.c_str());
  od_set_attrib(11);
  od_disp_str(" was caught in a hotel room with a local \n\r");
  od_disp_str("prostitute!\n\r\n\r");
  od_printf("%d members have left his congregation.\n\r\n\r", w);
  od_disp_str("It's known he has lost ");
  od_printf("at least $%d\n\r", 1000 * w);
}

void vice_squad() {
  od_set_attrib(11);
  od_disp_str("Sorry, the whore you hired got nabbed by the vice squad.\n\r");
  od_disp_str("No effect to other player\n\r\n\r");
  od_set_attrib(10);
}

}  // namespace

void sabotage(int pn) {
  // No committed callback is passed, so nothing is charged before a whore is chosen; 0 means there
  // was no rival.
  const int p = choose_rival(pn, 10, "Which player would you like to sabotage?\n\r");
  if (p == 0) return;
  od_clr_scr();
  od_set_attrib(11);
  choose_whore(pn, p);
}

void choose_whore(int pn, int p) {
  od_clr_scr();
  od_set_attrib(13);
  od_disp_str("Choose a Whore to do your dirty work\n\r\n\r");
  od_set_attrib(10);
  for (const char* line : kWhoreList) od_disp_str(line);
  const int w = ask_whore();
  // Choosing 0 skips the attack, but the key prompt below still runs.
  if (w != 0) {
    od_set_attrib(10);
    std::string victim;
    switch (attack(pn, p, w, victim)) {
      case outcome::broke:
        od_disp_str("You don't have enough Money!\n\r\n\r");
        break;
      case outcome::scandal:
        scandal(victim, w);
        break;
      case outcome::nabbed:
        vice_squad();
        break;
    }
  }
  od_disp_str("\n\rPress any key.....");
  od_get_key(true);
}
