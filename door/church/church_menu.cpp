/*
 * Runs the church menu loop and the deeds behind its keys. church_menu reloads the cached stats
 * after every command. It leaves on X, or when play time falls to 3 minutes or fewer. Each deed
 * changes the record only through update_stats and relies on that reload for the minutes draw_menu
 * shows. Three file-level flags limit the secretary scene, the choirboy attempt and the pew
 * dusting to one each, and nothing in this file resets them. A service goes to hold_svc after a
 * confirmation; advice goes to secretary_help.
 */
#include "door/church/church_menu.h"

#include <algorithm>
#include <array>

#include "door/frame/screen.h"
#include "door/church/secretary.h"
#include "door/church/service.h"
#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

// The menu stays open only while more than 3 minutes remain; at exactly 3 the loop ends.
constexpr int kMenuNeedsMoreThan = 3;
constexpr int kRecruitPauseMs = 100;
// A church below 2 answers too_small before any time is charged.
constexpr int kSmallestChoirChurch = 2;
constexpr int kRecruitMinutes = 20;
// A draw above 5 counts as no joiners, which leaves the excuse as the answer if the choir still
// has room.
constexpr int kMostJoiners = 5;
constexpr int kSceneMinutes = 35;
constexpr float kSceneMoney = 1000.0f;
constexpr int kSceneSin = 100;
constexpr int kChoirboySin = 50;
constexpr int kChoirboyScandal = 5;
// Getting caught adds 5 scandals, capped here: 22 becomes 25, not 27.
constexpr int kMostScandals = 25;
constexpr int kDustingGrace = 25;
constexpr int kDustingMinutes = 45;

// The recruit's surname follows "Brother".
const std::array<const char*, 15> names = {
    "Lovejoy",  "Pettibone", "Fairweather", "Goodfellow", "Pennywhistle",
    "Bumpus",   "Tuttle",    "Merriweather", "Higginbotham", "Scroggins",
    "Puckett",  "Honeycutt", "Snodgrass",   "Biddle",     "Gumm"};

// What a recruit who declines has to do on weekends.
const std::array<const char*, 10> nos = {
    "mow my lawn",          "bone my secretary", "write shareware programs",
    "draw ANSI screens",    "wash my car",       "register this game",
    "give blood",           "give organ lessons", "go on dialysis",
    "play Pewbrawl"};

bool ass = false;       // the secretary scene was played in this run
bool choirboy = false;  // the choirboy attempt was made in this login
bool dusted = false;    // the pews were dusted in this login

// What came of asking a recruit.
enum class recruit { scandal, too_small, joined, no_room, excuse };

void rec_choir(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  od_printf("You ask Brother %s to join the choir.\n\r\n\r",
            names[platform::random(static_cast<int>(names.size()))]);
  // The excuse is drawn before the update so it is ready for the excuse case, even though most
  // answers never use it.
  const char* excuse = nos[platform::random(static_cast<int>(nos.size()))];
  od_set_attrib(10);
  // The default: it stands when the draw yields no joiners and the choir still has room.
  recruit answer = recruit::excuse;
  int n = 0;
  update_stats(pn, [&](common::player& p) {
    if (p.scandal > 0) {
      answer = recruit::scandal;
      return;
    }
    if (p.church < kSmallestChoirChurch) {
      answer = recruit::too_small;
      return;
    }
    // The 20 minutes are charged only once the scandal and size checks pass, whatever the recruit
    // then says.
    p.plytime = static_cast<int16_t>(p.plytime - kRecruitMinutes);
    n = platform::random(20);
    if (n > kMostJoiners) n = 0;
    if (n >= 1 && p.choir < p.church) {
      // Joiners are capped to the free places. With church 4, choir 2 and a draw of 5, n becomes
      // 2, the choir becomes 4, and the message says he brings 1 friend.
      n = std::min(n, p.church - p.choir);
      // The second min keeps choir within church; n is the figure the message reports.
      p.choir = static_cast<int16_t>(std::min(p.choir + n, static_cast<int>(p.church)));
      answer = recruit::joined;
    } else if (p.choir >= p.church) {
      answer = recruit::no_room;
    }
  });
  // The answer is his before the pause in which he may hang up.
  od_sleep(kRecruitPauseMs);
  switch (answer) {
    case recruit::scandal:
      od_disp_str("He replies, \"You're lucky I'm here at all. Why don't you learn\n\r");
      od_disp_str("to keep it in your pants?\"\n\r");
      break;
    case recruit::too_small:
      od_disp_str("He replies, \"This scummy little church doesn't have room for a choir.\"\n\r");
      break;
    case recruit::joined:
      od_set_attrib(13);
      // n counts the recruit himself, so the friends shown are n - 1.
      if (n > 1)
        od_printf("He joins, and brings %d friends with him. Praise Gawd!\n\r", n - 1);
      else
        od_disp_str("He joins the choir! Praise Gawd!\n\r");
      break;
    case recruit::no_room:
      od_disp_str(" He says, \"I would, if you had room for me back there.\"\n\r");
      break;
    case recruit::excuse:
      od_printf("\"I can't\", he says, \"I have to, uh, %s on weekends.\"\n\r", excuse);
      break;
  }
  wait_for_key(11, "\n\r\n\r Press any key...");
}

void impotent(int pn) {
  od_disp_str("Your secretary saw the hungry look in your eye.\n\r");
  od_disp_str("She locks the door and slips out of her dress, but try as you\n\r");
  od_disp_str("might, the spirit is willing and the flesh is weak.\n\r");
  od_disp_str("She laughs so hard she falls off the couch.\n\r");
  od_disp_str("You're convinced that this is a sign from heaven.");
  od_disp_str("\n\rYou pray and ask for forgiveness...\n\r\n\r");
  // A draw of 5 or less forgives at the cost of all cash; any higher draw changes nothing in the
  // record.
  if (platform::random(10) <= 5) {
    od_disp_str("Suddenly the clouds open up in the sky.\n\r");
    od_disp_str("A voice booms from on high: \"I have seen thy weakness, and\n\r");
    od_disp_str("I am a merciful God. Thou art forgiven,\n\r");
    od_disp_str("my son...but it will cost you...\n\r\n\r");
    update_stats(pn, [](common::player& p) { p.money = 0.0f; });
    wait_for_key(11, "Press a key...");
  } else {
    od_disp_str("You pray and pray but nothing happens.\n\r");
    od_disp_str("Your secretary leaves in disgust.\n\r");
    od_disp_str("The next day, the women's rotary club\n\r");
    od_disp_str("greets you with \"Hi, Flabby!\"\n\r");
    wait_for_key(11, "\n\rPress any key to continue...");
  }
}

void she_is_gone() {
  od_disp_str("You look around the church for your secretary.\n\r");
  od_disp_str("She's not in her office, not in the choir loft, and not\n\r");
  od_disp_str("in the baptismal pool either.\n\r");
  od_disp_str("The janitor leans on his mop and says, \"She left with the\n\r");
  od_disp_str("organist half an hour ago, Reverend. You waited too long.\n\r");
  od_disp_str("You blew it.\"\n\r\n\r");
  od_disp_str("You go back to your office and lock the door.\n\r");
  od_disp_str("There's a jar of Vaseline in the bottom drawer of your\n\r");
  od_disp_str("desk. It's not the same, but in times like these it's the\n\r");
  od_disp_str("best thing.");
  wait_for_key(11, "\n\r\n\rPress any key to continue...");
}

void success(int pn) {
  od_disp_str("Your secretary saunters into your office and\n\r");
  od_disp_str("closes the door behind her. She sits on your lap, loosens\n\r");
  od_disp_str("your tie and slips the week's petty cash into your pocket.\n\r");
  od_disp_str("What happens next is between you, her and the Lord.\n\r\n\r");
  od_disp_str("All I can say is you had a wonderful time\n\r");
  od_set_attrib(11);
  od_disp_str("\n\r\n\rPress any key to continue...");
  update_stats(pn, [](common::player& p) {
    p.money += kSceneMoney;
    // Righteousness drops by 100 within -1000..1000: -950 becomes -1000, not -1050.
    p.rightlvl = bounded(p.rightlvl - kSceneSin, -1000, 1000);
  });
  // The key is read only after the record is written, so the reward stands however the prompt
  // ends.
  od_get_key(true);
}

void getsome(int pn) {
  // 33 or less leads to impotent, 34 to 66 to she_is_gone, and anything higher to success.
  const int outcome = platform::random(100);
  od_clr_scr();
  od_set_attrib(14);
  if (outcome <= 33)
    impotent(pn);
  else if (outcome <= 66)
    she_is_gone();
  else
    success(pn);
}

void fuck(int pn) {
  od_clr_scr();
  // The scene plays once per run of the door; every later choice of C lands here.
  if (ass) {
    od_set_attrib(13);
    od_disp_str("Sheeesh! This is a church, not a whorehouse!\n\r\n\r");
    od_set_attrib(11);
    od_disp_str("Besides..What would your secretary want with an\n\r");
    od_disp_str("impotent bastard like you??\n\r\n\r");
    od_disp_str("Of course, you can always try again tomorrow.\n\r\n\r");
    wait_for_key(10, "Press any key to continue...");
    return;
  }
  od_set_attrib(11);
  od_disp_str("It's finally the end of the day.  Everyone has gone home\n\r");
  od_disp_str("except you and Ms. Pussygalore, your secretary. You are sitting\n\r");
  od_disp_str("at your desk counting the day's collection when she walks\n\r");
  od_disp_str("into your office dressed to kill: a tight red dress, black\n\r");
  od_disp_str("stockings and heels you could spear a sinner with.\n\r\n\r");
  od_disp_str("She leans over your desk and whispers, \"Reverend, I've been\n\r");
  od_disp_str("praying about you all day.\"\n\r\n\r");
  // The scene takes its time whatever he answers: paid before he is asked,
  // so that every outcome is written whole before its key.
  update_stats(pn, [](common::player& p) { p.plytime = static_cast<int16_t>(p.plytime - kSceneMinutes); });
  // Set before the question, so a player who declines has still used up the scene, and its minutes
  // are already charged.
  ass = true;
  od_disp_str("Do you give in to the temptations of the flesh and\n\r");
  od_disp_str("want to have sex with your secretary?? [Y/N] >");
  if (read_yes_no() == 'Y') getsome(pn);
}

void fuck_boy(int pn) {
  od_clr_scr();
  od_set_attrib(14);
  od_disp_str("Sorry, this is not a Catholic church.\n\r\n\r");
  if (choirboy) {
    od_disp_str("Besides, there aren't any choirboys here right now.\n\r");
  } else {
    // Caught only when random(5) returns exactly 2.
    const bool caught = platform::random(5) == 2;
    if (caught) {
      od_set_attrib(12);
      od_disp_str("You've been CAUGHT! My, what a scandal this will make!\n\r\n\r");
    }
    od_set_attrib(11);
    od_disp_str("You are a real sicko. For attempting this dastardly deed,\n\r");
    od_disp_str("your righteousness level went down 50 points.\n\r");
    update_stats(pn, [&](common::player& p) {
      if (caught) p.scandal = static_cast<int16_t>(std::min(p.scandal + kChoirboyScandal, kMostScandals));
      // The 50-point loss applies whether caught or not; only the scandal depends on being caught.
      p.rightlvl = bounded(p.rightlvl - kChoirboySin, -1000, 1000);
    });
    // Set after the first attempt, so later choices of D show the refusal and change nothing.
    choirboy = true;
  }
  wait_for_key(10, "\n\rPress any key...");
}

void dust_pews(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  if (dusted) {
    od_disp_str("The pews are clean enough!\n\r");
  } else {
    od_disp_str("For doing this good deed, your ");
    od_set_attrib(10);
    od_disp_str("righteousness level ");
    od_set_attrib(11);
    od_disp_str("went\n\rup");
    od_set_attrib(10);
    od_disp_str(" 25");
    od_set_attrib(11);
    od_disp_str(" points.\n\r");
    update_stats(pn, [](common::player& p) {
      // The 25 points, clamped at 1000, and the 45 minutes are charged together in one update.
      p.rightlvl = bounded(p.rightlvl + kDustingGrace, -1000, 1000);
      p.plytime = static_cast<int16_t>(p.plytime - kDustingMinutes);
    });
    // Once dusted, E costs no time and gives nothing more.
    dusted = true;
  }
  wait_for_key(10, "\n\r\n\r Press any key...");
}

// The service ends the day, so the player is asked first.
void confirm_service(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  od_disp_str("You can only hold one church service, and your turn will\n\r");
  od_disp_str("then be over for the day. Are you sure you have done\n\r");
  od_disp_str("everything you needed to do to prepare for this service?\n\r");
  od_set_attrib(10);
  od_disp_str("\n\r(y/N)? >");
  // Any key other than y or Y cancels, matching the (y/N) default.
  if (upcase(od_get_key(true)) == 'Y') hold_svc(pn);
}

// The keys draw_commands lists. X has no action; church_menu's loop tests for it itself.
const command kCommands[] = {
    {'A', "] Recruit Choir\n\r", rec_choir},
    {'B', "] Hold a service\n\r", confirm_service},
    {'C', "] Bone your secretary\n\r", fuck},
    {'D', "] Diddle a choirboy\n\r", fuck_boy},
    {'E', "] Dust the pews\n\r", dust_pews},
    {'F', "] Talk to your secretary\n\r", secretary_help},
    {'X', "] Exit church\n\r", nullptr},
};

void draw_menu() {
  od_clr_scr();
  od_set_attrib(13);
  // Reads the cached stats, which church_menu refreshes with getstats before the first draw and
  // after each command.
  od_printf("The %s Church:\n\r\n\r", stats.churchnam.shown().c_str());
  od_set_attrib(11);
  od_disp_str("You have ");
  od_set_attrib(10);
  od_printf("%d", stats.plytime);
  od_set_attrib(11);
  od_disp_str(" minutes left.\n\r\n\r");
  draw_commands(kCommands, 11, 10);
  od_set_attrib(10);
  od_disp_str("\n\rYour call, Reverend >");
}

}  // namespace

void church_menu(int pn) {
  // preached and sung belong to the service code and are zeroed each time the church is entered.
  preached = 0;
  sung = 0;
  // Loads stats first so the loop test and the first menu see the current minutes.
  getstats(pn);
  char key = 0;
  while (key != 'X' && stats.plytime > kMenuNeedsMoreThan) {
    draw_menu();
    key = upcase(od_get_key(true));
    run_command(kCommands, key, pn);
    // Reloaded after every command, because commands change the record through update_stats and
    // not through stats.
    getstats(pn);
  }
}
