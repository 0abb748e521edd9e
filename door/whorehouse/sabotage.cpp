#include "door/whorehouse/sabotage.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/store/messages.h"
#include "door/store/player_file.h"
#include "door/town/standing.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

constexpr int kWhores = 10;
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

constexpr std::string_view kTail = " sabotaged you. Check your stats for losses.";
// A message holds 74 characters; a longer handle is shortened, the tail
// never.
constexpr std::size_t kHandleRoom = common::kMessageSize - 1 - kTail.size();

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

// Takes the whore's price and a quarter of an hour from the attacker;
// false, with nothing spent, when he cannot pay.
bool hire(int pn, int w) {
  const float cost = static_cast<float>(1000 * w + 500);
  bool hired = false;
  update_stats(pn, [&](common::player& a) {
    if (cost > a.money) return;
    a.money -= cost;
    a.plytime = static_cast<int16_t>(a.plytime - 15);
    hired = true;
  });
  return hired;
}

// The headline shows the nominal losses; the victim's record keeps within
// its bounds.
void scandal(int pn, int p, int w) {
  od_clr_scr();
  od_set_attrib(14);
  od_disp_str("Oh, man.  What a scandal!!!  Headline news!!\n\r\n\r");
  od_set_attrib(10);
  getstats(p);
  od_printf("%s", stats.handle.shown().c_str());
  od_set_attrib(11);
  od_disp_str(" was caught in a hotel room with a local \n\r");
  od_disp_str("prostitute!\n\r\n\r");
  od_printf("%d members have left his congregation.\n\r\n\r", w);
  od_disp_str("It's known he has lost ");
  od_printf("at least $%d\n\r", 1000 * w);
  update_stats(p, [&](common::player& v) {
    v.congsize = fewer(v.congsize, w);
    v.money = std::max(v.money - static_cast<float>(1000 * w), 0.0f);
    v.scandal = bounded(v.scandal + w, 0, kMostScandals);
    v.rightlvl = bounded(v.rightlvl - 10 * w, -1000, 1000);
  });
  getstats(pn);
  const std::string handle = stats.handle.str().substr(0, kHandleRoom);
  post_message(p, handle + std::string(kTail));
}

void vice_squad(int pn, int w) {
  od_set_attrib(11);
  od_disp_str("Sorry, the whore you hired got nabbed by the vice squad.\n\r");
  od_disp_str("No effect to other player\n\r\n\r");
  od_set_attrib(10);
  update_stats(pn, [&](common::player& a) { a.rightlvl = bounded(a.rightlvl - w, -1000, 1000); });
}

}  // namespace

void sabotage(int pn) {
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
  if (w != 0) {
    od_set_attrib(10);
    if (!hire(pn, w)) {
      od_disp_str("You don't have enough Money!\n\r\n\r");
    } else if (platform::random(10 * w) + 1 >= 10) {
      scandal(pn, p, w);
    } else {
      vice_squad(pn, w);
    }
  }
  od_disp_str("\n\rPress any key.....");
  od_get_key(true);
}
