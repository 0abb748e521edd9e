#include "door/restroom/condoms.h"

#include <algorithm>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/restroom/scene.h"
#include "door/store/player_file.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

// Set by the first break-in of this run of the door: the machine is empty.
int16_t broken = 0;

constexpr float kLeastCash = 2.00f;
constexpr double kCondomPrice = 1.75;
constexpr int kScandalCap = 25;
constexpr double kMachineCash = 2025.75;

constexpr int kBestExcuse = 4;

void add_scandals(int pn, int n) {
  if (n == 0) return;
  update_stats(pn, [&](common::player& p) {
    p.scandal = static_cast<int16_t>(std::min(p.scandal + n, kScandalCap));
  });
}

// Being caught costs 15 - r - the excuse in scandals, the excuse 1..4, or 0
// for his own words. What the best excuse leaves is his as soon as he is
// caught, and the rest as soon as his excuse is known.
void caught(int pn, int r) {
  add_scandals(pn, 15 - r - kBestExcuse);
  say(14, "\n\rOh, no! You've been caught!\n\r\n\r");
  od_disp_str("A member of your congregation just saw you buy\n\r");
  od_disp_str("that condom!\n\r\n\r");
  say(11, "What excuse will you give?\n\r");
  say(10, "[1] Uh, they're for my daughter.\n\r");
  od_disp_str("[2] Hey, what are you doing in a whorehouse?\n\r");
  od_disp_str("[3] Oh, hi! I thought you might want this.\n\r");
  od_disp_str("[4] I've always wondered what these things were.\n\r");
  say(11, "\n\r>");
  int excuse = read_num();
  od_disp_str("\n\r");
  if (excuse < 1 || excuse > kBestExcuse) excuse = 0;
  add_scandals(pn, kBestExcuse - excuse);
  if (excuse == 0) {
    say(11, "OK. Make up your own excuse. This oughtta be good...\n\r");
    say(10, "\n\r>");
    char own_words[80];
    od_input_str(own_words, 79, ' ', 127);
  }
  od_disp_str("\n\r");
  say(13, "He shakes his head and walks off.\n\r");
  od_disp_str("You wonder if he believed you.\n\r");
}

}  // namespace

// A member of a congregation of three or more sees the purchase three times
// in ten; the better the excuse, the fewer the scandals.
void buy_condoms(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  bool bought = false;
  int congsize = 0;
  update_stats(pn, [&](common::player& p) {
    congsize = p.congsize;
    if (p.money < kLeastCash) return;
    p.money = static_cast<float>(p.money - kCondomPrice);
    p.rightlvl = bounded(p.rightlvl - 1, -1000, 1000);
    bought = true;
  });
  if (!bought) {
    od_disp_str("Man, you are flat broke. Better apply for welfare\n\r");
    od_disp_str("or something. You can't afford any condoms, and you\n\r");
    od_disp_str("will never get laid anyway, on your budget!\n\r");
  } else {
    od_disp_str("You put $1.75 into the condom machine and turn the crank.\n\r");
    od_disp_str("Don't you feel safe now?\n\r");
    const int r = platform::random(10);
    if (r > 6 && congsize > 2) caught(pn, r);
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}

void break_condom(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  if (broken != 0) {
    od_disp_str("The condom machine looks like it has already been\n\r");
    od_disp_str("broken into. You feel around and find that there\n\r");
    od_disp_str("is no money in it.\n\r");
  } else {
    const int d = std::max(platform::random(1000), 100);
    const auto payoff = static_cast<float>(kMachineCash / d);
    say(13, "What a hooligan you are!\n\r\n\r");
    say(11, "You pry open the condom machine and look inside.\n\r");
    od_disp_str("You find ");
    od_set_attrib(10);
    od_printf("$%1.2f", static_cast<double>(payoff));
    say(11, ". Who says crime doesn't pay?");
    update_stats(pn, [&](common::player& p) {
      p.money = static_cast<float>(p.money + payoff);
      p.rightlvl = bounded(p.rightlvl - 50, -1000, 1000);
    });
    broken = 1;
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}
