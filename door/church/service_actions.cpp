/*
 * Carries out the preacher's service actions. Each public action clears the screen and checks a
 * condition, taken from the record or from the service flags, before it calls a helper in the
 * unnamed namespace. A change to the record goes through update_stats with a lambda that both
 * edits the record and captures what the later text needs, so the screen is written only after the
 * change. The flags in service.h link the actions within one service: pick_song sets `sung`, which
 * sermon and the altar call then read, and `preached`, `healed`, `called` and `bible_read` limit
 * repeats.
 */
#include "door/church/service_actions.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "door/frame/screen.h"
#include "door/church/service.h"
#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

// The service factor stays within 0..15 whatever an action adds.
constexpr int kMostFactor = 15;
constexpr int kHealMinutes = 10;
constexpr int kMostHealed = 4;
constexpr int kHealPauseMs = 200;
constexpr int kSermonMinutes = 30;
constexpr int kNoBibleMinutes = 5;
// Followers a righteous reading wins per 50 points of righteousness (before
// the draw divides them): enough that the reading is the righteous
// preacher's answer to the faith healer.
constexpr int kBibleBase = 2;
constexpr int kMostFollowers = 10;
constexpr int kSongMinutes = 5;
constexpr int kBegMinutes = 10;
constexpr int kDryEyesMinutes = 2;
constexpr int kCryMinutes = 10;

const std::array<const char*, 5> topics = {"Drug Abuse", "Alcoholism", "Premarital Sex",
                                           "I Spoke to Jesus", "How Much Should I Give-vuh?"};

const std::array<const char*, 10> ailments = {
    "rheumatoid arthritis", "compulsive masturbation", "venereal warts",
    "varicose veins",       "a painful permanent erection", "incontinence",
    "arm or shoulder pain", "hemorrhoids",             "infertility",
    "suicidal tendencies"};

const std::array<const char*, 5> excuses = {
    "] I was wrong. Please forgive me.\n\r",
    "] It's all a lie, made up by a rival evangelist.\n\r",
    "] I dunno. It just sorta happened...\n\r",
    "] The Devil made me do it, and he's after your children!\n\r",
    "] I only masturbated.\n\r\n\r>"};

// Adds and clamps to 0..15, so with 13 and 4 the factor becomes 15, not 17.
int16_t raise_factor(int svcfact, int by) { return bounded(svcfact + by, 0, kMostFactor); }

// Unlike fewer, this subtracts without stopping at 0 and then narrows the result to int16_t.
int16_t less_time(int plytime, int minutes) { return static_cast<int16_t>(plytime - minutes); }

// "<w> member[s]<rest>", the count in bright green.
void members_leave(int w, const char* rest) {
  od_set_attrib(10);
  od_printf("%d", w);
  od_set_attrib(11);
  od_disp_str(" member");
  plural(w);
  od_disp_str(rest);
}

// Takes a draw meant to be 0..99: 75 and up, 50..74, 21..49, 11..20, then below 11. Each string
// carries its own "n " or " ", so "A%s" reads as "An elderly woman" or "A teenager".
const char* patient(int draw) {
  if (draw >= 75) return "n elderly woman";
  if (draw >= 50) return "n old geezer";
  if (draw >= 21) return " teenager";
  if (draw >= 11) return " little girl";
  return "n ex-prostitute";
}

// Writes one line per patient, with a 200 ms pause before each; an h of 0 or less writes nothing.
void heal_patients(int h) {
  for (int i = 0; i < h; ++i) {
    od_sleep(kHealPauseMs);
    const char* who = patient(platform::random(100));
    const char* what = ailments[platform::random(10)];
    od_set_attrib(11);
    od_printf("A%s is healed of ", who);
    od_set_attrib(10);
    od_printf("%s", what);
    od_set_attrib(11);
    od_disp_str("!\n\r\n\r");
  }
}

// Reads a number until it lies within lo..hi, asking again with `again`.
int read_choice(int lo, int hi, int again_colour, const char* again) {
  // read_num gives 0..99, and an empty answer gives 0. With lo at 1 an empty answer is asked
  // again; with lo at 0 it counts as 0.
  int n = read_num();
  while (n < lo || n > hi) {
    od_set_attrib(again_colour);
    od_disp_str(again);
    n = read_num();
  }
  return n;
}

// What a sermon on topic t (1..5) scores with this record.
int sermon_score(const common::player& p, int t) {
  // A righteous preacher scores the topics in reverse, so topic 1 counts as 5.
  if (p.rightlvl > 0) t = 6 - t;
  // Each full 100 points of righteousness, and at least 1, is multiplied by the topic. With
  // righteousness 350 and topic 1: t becomes 5, then 350/100*5 = 15, and 15/10+1 = 2. A singing
  // choir cancels the score, and each point of drunkenness takes one off, down to 0.
  int n = std::max(std::abs(static_cast<int>(p.rightlvl)), 100) / 100 * t;
  if (n > 0) n = n / 10 + 1;
  if (sung > 0) n = 0;
  return std::max(n - p.drunk, 0);
}

void sermon(int pn) {
  // The count rises before the walkout check, so only the second sermon and later ones bore
  // members away.
  ++preached;
  // What a sermon costs, its time and the members it bores away, is paid
  // as it begins: the topic only decides how well it goes down.
  int drunk = 0;
  int walkout = 0;
  update_stats(pn, [&](common::player& p) {
    drunk = p.drunk;
    if (preached > 1) {
      // With 45 members, the second sermon loses 45/10*2 = 8 of them.
      walkout = p.congsize / 10 * preached;
      // When the loss would exceed the congregation, one member is kept: with 20 members and an
      // 11th sermon, 22 becomes 19.
      if (walkout > p.congsize) walkout = p.congsize - 1;
      p.congsize = fewer(p.congsize, walkout);
    }
    p.plytime = less_time(p.plytime, kSermonMinutes);
  });
  od_disp_str("What topic would you like to preach about? \n\r\n\r");
  for (int k = 1; k <= 5; ++k) {
    menu_key(10, 11, static_cast<char>('0' + k));
    od_printf("] %s\n\r", topics[k - 1]);
  }
  od_set_attrib(11);
  od_disp_str("\n\rStir 'em up, Rev>");
  const int t = read_choice(1, 5, 10, "\n\r\n\rWhy not try one of the above topics (1 - 5)? >");
  int n = 0;
  // The score is worked out from the record as it stands after the topic is read, and is then
  // added to the factor.
  update_stats(pn, [&](common::player& p) {
    n = sermon_score(p, t);
    p.svcfact = raise_factor(p.svcfact, n);
  });
  // Topic 2 is "Alcoholism", preached with more than one point of drunkenness.
  if (t == 2 && drunk > 1) {
    od_disp_str("\n\rGee, that's ironic.\n\r\n\r");
  } else {
    od_set_attrib(11);
    od_disp_str("\n\rOK.\n\r");
  }
  od_set_attrib(11);
  od_disp_str("\n\r\n\r");
  // A score of 0 or 1 is "not really", 2..4 is "somewhat", and 5 or more is "really".
  if (n < 2)
    od_disp_str("The congregation was not really impressed");
  else if (n <= 4)
    od_disp_str("The congregation was somewhat impressed");
  else
    od_disp_str("The congregation was really impressed");
  od_disp_str("\n\rwith your sermon about ");
  od_set_attrib(10);
  od_printf("%s.\n\r\n\r", topics[t - 1]);
  od_set_attrib(140);
  if (drunk > 0)
    od_disp_str("You should lay off the booze before preaching!\n\r");
  else if (sung > 0)
    od_disp_str("They could hardly hear you with the choir making all that noise!\n\r");
  od_set_attrib(10);
  if (preached > 1) {
    od_printf("\n\r%d", walkout);
    od_disp_str(" member");
    plural(walkout);
    od_disp_str(" got bored and walked out.\n\r");
  }
}

void bible_reading(int pn) {
  bool has_bible = true;
  int w = 0;
  int f = 0;
  bool righteous = false;
  update_stats(pn, [&](common::player& p) {
    // A wardrobe below 2 means no Bible; the search still costs 5 minutes.
    if (p.wardrobe < 2) {
      has_bible = false;
      p.plytime = less_time(p.plytime, kNoBibleMinutes);
      return;
    }
    // A draw of 0 is taken as 1, so the divisions below always have a divisor.
    const int d = std::max(platform::random(5), 1);
    righteous = p.rightlvl >= 1;
    if (!righteous) {
      // Any preacher whose righteousness is 0 or less loses members: 40 members and a draw of 4
      // lose 40/4/2 = 5.
      w = p.congsize / d / 2;
      p.congsize = fewer(p.congsize, w);
    } else {
      // Righteousness 300 with a draw of 2 gives 2*(300/50/2) = 6 followers, capped at 10.
      // Righteousness below 50 gives 0, which leads to "not much of a preacher".
      f = std::min(kBibleBase * (p.rightlvl / 50 / d), kMostFollowers);
      if (f >= 1) p.svcfact = raise_factor(p.svcfact, f);
    }
  });
  if (!has_bible) {
    od_disp_str("You search your pockets in vain. Seems you have no bible.\n\r");
    od_disp_str("Gawd, how embarrasing!\n\r");
    return;
  }
  od_disp_str("You read from the Holy Bible.\n\r");
  if (!righteous) {
    members_leave(w, " of your congregation got bored and walked out.\n\r");
  } else if (f < 1) {
    od_disp_str("But you're not much of a preacher.\n\r");
  } else {
    od_set_attrib(10);
    od_printf("%d", f);
    od_set_attrib(11);
    od_disp_str(" sucker");
    od_disp_str(f == 1 ? " is" : "s are");
    od_disp_str(" actually following along. Nice work!\n\r");
  }
}

void pick_song(int pn) {
  // The song's time is paid as the choir is asked.
  update_stats(pn, [](common::player& p) {
    // The time is taken before the menu appears, so choosing silence still costs it.
    p.plytime = fewer(p.plytime, kSongMinutes);
  });
  od_disp_str("What would you like the choir to sing?\n\r\n\r");
  menu_key(10, 11, '0');
  od_disp_str("] Shut up choir\n\r");
  for (int k = 1; k <= 4; ++k) {
    menu_key(10, 11, static_cast<char>('0' + k));
    od_printf("] %s\n\r", songs[k]);
  }
  od_set_attrib(11);
  od_disp_str("\n\r>");
  // The answer becomes `sung` directly, so 0 silences the choir and 1..4 index `songs`.
  sung = read_choice(0, 4, 11, "\n\rThe choir director looks confused...>");
  od_set_attrib(13);
  od_disp_str(sung > 0 ? "\n\r\n\rAh, that's a lovely song.\n\r" : "\n\r\n\rThe Choir is now silent.\n\r");
}

void little_kiddies(int k) {
  od_printf("%d little kiddies come forward. Since they don't have any\n\r", k + 1);
  od_disp_str("money to give, you ignore them, although the little 6-year-old\n\r");
  od_disp_str("in the pink dress catches your eye for a moment.\n\r\n\r");
  od_set_attrib(140);
  od_disp_str(" Pervert!");
  od_set_attrib(11);
}

void new_members(int pn, int k) {
  od_printf("%d glassy-eyed morons step forward, eager to give their hearts\n\r", k);
  od_disp_str("and minds to Geez-us.\n\r");
  bool joined = false;
  update_stats(pn, [&](common::player& p) {
    // A church holds 10 people per point of `church`, and the choir counts against that. With
    // church 3, 20 members and a choir of 4 there is room for 6: a group of 5 all join, a group of
    // 7 none join.
    if (10 * p.church - p.congsize - p.choir >= k) {
      p.congsize = static_cast<int16_t>(p.congsize + k);
      joined = true;
    }
  });
  if (joined) {
    od_printf("Your church now has %d new members!\n\r", k);
  } else {
    od_disp_str("It's a real shame you don't have room for them\n\r");
    od_disp_str("in your church...\n\r");
  }
}

void gifts(int pn, int k) {
  float morgift = 0.0f;
  update_stats(pn, [&](common::player& p) {
    // This equals k*(church-1)*10, so 4 people at church 3 leave $80, and at church 1 they leave
    // $0.
    morgift = static_cast<float>((k * p.church - k) * 10.0);
    p.money += morgift;
  });
  od_printf("%d glassy-eyed morons step forward. As they reach the\n\r", k);
  od_disp_str("altar, they are overcome with an irresistable urge to\n\r");
  od_disp_str("give-vuh! They leave ");
  od_set_attrib(13);
  od_printf("$%1.0f", static_cast<double>(morgift));
  od_set_attrib(11);
  od_disp_str(" and return to their pews.\n\r");
  od_disp_str("\n\rPraise Gawd!\n\r");
}

void call_sinners(int pn) {
  // getstats fills `stats` so that the size of the group can depend on `church`.
  getstats(pn);
  // At least 2 people come forward.
  const int k = platform::random(stats.church) + 2;
  od_disp_str("As the choir sings ");
  od_set_attrib(10);
  od_printf("%s", songs[sung]);
  od_set_attrib(11);
  od_disp_str(", you call the sinners\n\rto the altar to be healed-duh!\n\r");
  // Song 1 brings children, 2 brings members and 3 brings money; any other song gets laughter.
  switch (sung) {
    case 1:
      little_kiddies(k);
      break;
    case 2:
      new_members(pn, k);
      break;
    case 3:
      gifts(pn, k);
      break;
    default:
      od_disp_str("Unfortunately, they are too busy laughing.\n\r");
      break;
  }
  // The flag is set whatever happened, so a second call in the same service is refused.
  called = true;
}

void plead(int pn) {
  // Pleading takes its time whatever the excuse.
  update_stats(pn, [](common::player& p) { p.plytime = less_time(p.plytime, kBegMinutes); });
  od_disp_str(" OK, what excuse will you give your congregation?\n\r\n\r");
  for (int k = 1; k <= 5; ++k) {
    menu_key(10, 11, static_cast<char>('0' + k));
    od_disp_str(excuses[k - 1]);
  }
  od_set_attrib(11);
  // The menu choice 1..5 becomes an excuse weight e of -2..2.
  const int e = read_choice(1, 5, 11, "\n\rTry again (1-5) >") - 3;
  od_set_attrib(13);
  update_stats(pn, [&](common::player& p) {
    // With righteousness 400, choice 1 gives g = 1-(-2)(2) = 5 scandals removed, and choice 5
    // gives -3, which removes none. At -400 the signs flip, so choice 5 removes 5. Below 200 in
    // either direction g is 1 whatever the excuse.
    const int g = 1 - e * (p.rightlvl / 200);
    if (g > 0) p.scandal = fewer(p.scandal, g);
  });
  od_disp_str("You plead with the congregation. Think it'll do any good?");
}

}  // namespace

void faith_heal(int pn) {
  od_clr_scr();
  od_set_attrib(14);
  // This is read before the change, because the branch below decides on the first healing of the
  // service.
  const bool first = !healed;
  bool righteous = false;
  int w = 0;
  int h = 0;
  update_stats(pn, [&](common::player& p) {
    righteous = p.rightlvl > 0;
    if (righteous) {
      // A righteous healer loses a third of the congregation each time he tries, and `healed`
      // stays unset for him.
      w = p.congsize / 3;
      p.congsize = fewer(p.congsize, w);
    } else if (first) {
      // Righteousness -250 gives 1-(-2) = 3 patients. A draw d above 0 divides that, and the
      // result is capped at 4.
      h = 1 - p.rightlvl / 100;
      const int d = platform::random(5);
      if (d > 0) h /= d;
      h = std::min(h, kMostHealed);
      p.svcfact = raise_factor(p.svcfact, h);
    }
    // Every branch pays the 10 minutes.
    p.plytime = less_time(p.plytime, kHealMinutes);
  });
  if (righteous) {
    od_disp_str("You're supposed to be a righteous preacher!\n\r");
    members_leave(w, " of your congregation walked out in disgust!\n\r");
  } else if (!first) {
    od_disp_str("There aren't any broken bodies left to heal!\n\r");
  } else {
    od_disp_str("Good idea! There's nothing like curing a few psychosomatic illnesses\n\r");
    od_disp_str("to bring in the big bucks at offering time!\n\r\n\r");
    // This happens only when the division brings h to 0, as with h 1 and a draw of 3.
    if (h < 1) od_disp_str("Unfortunately, you lack experience...");
    healed = true;
    heal_patients(h);
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}

void preach(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  getstats(pn);
  // An ordained minister needs a wardrobe of at least 1; `stats` is fresh from getstats just
  // above.
  if (stats.wardrobe < 1) {
    od_disp_str("Who's going to listen to you? You're not even an\n\r");
    od_disp_str("ordained minister!\n\r");
  } else {
    sermon(pn);
  }
  od_disp_str("\n\r\n\rPress a key....");
  od_get_key(true);
}

void read_bible(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  if (bible_read)
    od_disp_str("You already tried that. Think of something else.\n\r");
  else
    bible_reading(pn);
  // This is set on every visit, even with no Bible, so each service gets one reading attempt.
  bible_read = true;
  wait_for_key(10, "\n\rPress any key...");
}

void choir_sing(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  getstats(pn);
  if (stats.choir < 1)
    od_disp_str("You don't have a choir!\n\r");
  else
    pick_song(pn);
  wait_for_key(10, "\n\r\n\rPress any key...");
}

void alter_call(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  // A repeated call is checked before the silence check, so a second try is refused even after the
  // choir has stopped.
  if (called) {
    od_disp_str("You start to call the sinners to the altar to be healed-duh, then you\n\r");
    od_disp_str("realize that you already did that. The congregation looks bored.\n\r");
  } else if (sung == 0) {
    od_disp_str("No one comes forward. Perhaps a little music would help...\n\r");
  } else {
    call_sinners(pn);
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}

void beg(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  getstats(pn);
  if (stats.scandal < 1)
    od_disp_str("Beg forgiveness for what? You haven't done anything!\n\r");
  else
    plead(pn);
  wait_for_key(10, "\n\r\n\rPress any key to continue the Lord's work...");
}

void cry(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  bool tears = false;
  update_stats(pn, [&](common::player& p) {
    // Tears need a wardrobe of 3 or more; a failed try still costs 2 minutes.
    tears = p.wardrobe >= 3;
    if (!tears) {
      p.plytime = less_time(p.plytime, kDryEyesMinutes);
      return;
    }
    // 5 plus a draw of scandals are washed away, never below 0.
    const int t = platform::random(10) + 5;
    p.scandal = fewer(p.scandal, t);
    p.plytime = less_time(p.plytime, kCryMinutes);
  });
  if (!tears) {
    od_disp_str("Try as you might, you just can't bring tears to your eyes.\n\r");
  } else {
    od_disp_str("Holding the handkerchief to your eyes, the tears come\n\r");
    od_disp_str("easily. You see some sympathetic faces in the crowd.\n\r");
  }
  wait_for_key(10, "\n\r\n\rPress any key...");
}
