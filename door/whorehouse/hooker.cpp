/*
 * Sells the hooker's conversation. hooker_help checks the player's cash on the global stats
 * snapshot, reads the offered gift and sorts it into three bands. A gift up to kMostForNothing
 * gets the player thrown into the alley without paying. A gift up to kMostForAnAnswer buys one
 * answer from kQuestions, and a larger one buys a trip upstairs. For the two paid bands, pay
 * deducts the gift, time and righteousness in one update on the stored record before anything is
 * shown; if that fails, the broke message ends the visit.
 */
#include "door/whorehouse/hooker.h"

#include <algorithm>
#include <cstdint>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "door/whorehouse/exits.h"
#include "kit/od.h"

namespace {

// A player below this on the snapshot hears kBroke and is charged nothing.
constexpr float kLeastCash = 100.0f;
// Gifts of 20 or less, including zero or negative ones, count as freeloading.
constexpr int kMostForNothing = 20;
// Gifts from 21 to 75 buy an answer; gifts of 76 and up go upstairs.
constexpr int kMostForAnAnswer = 75;

// One menu entry: the key that picks it, its menu line and her reply.
struct question {
  char key;
  const char* line;
  const char* answer;
};

const question kQuestions[] = {
    {'A', "(A) Diddling choirboys\n\r",
     "I used to know a preacher who liked to fool around with choirboys.\n\r"
     "Somebody caught him at it, and the next morning the whole story\n\r"
     "was in the newspapers. You'd think that would have finished him,\n\r"
     "but he talked his way out of it. He begged and cried all the way,\n\r"
     "and his flock took him back. Some folks will believe anything.\n\r\n\r"},
    {'B', "(B) The Alley behind the Whorehouse\n\r",
     "I wouldn't hang around in that alley if I were you. That's where\n\r"
     "the low-lifes hang out. They pick up their welfare checks at the\n\r"
     "post office back there and go straight to the crack house to\n\r"
     "spend every dime of them. A preacher has no business out there.\n\r"
     "Stay away from that alley, honey.\n\r\n\r"},
    {'C', "(C) Time Remaining\n\r",
     "Oh, you can't trust the clock on the wall. Think of time remaining\n\r"
     "as the number of turns you have left today. Everything you do\n\r"
     "uses up some of them, and some things use up more than others.\n\r"
     "Preaching at the Bashful Bandit takes a good long while, and so\n\r"
     "does a drink at the bar. Going upstairs with me takes about half\n\r"
     "an hour, but I'm worth every minute of it, sugar. When your turns\n\r"
     "are gone, you'll just have to come back tomorrow.\n\r\n\r"},
    {'D', "(D) Righteousness Level\n\r",
     "Some preachers are good, some are evil. God judges them by their\n\r"
     "righteousness level, and it runs from -1000 all the way up to\n\r"
     "+1000. The really good ones do just fine with Him, and believe it\n\r"
     "or not, so do the really evil ones. It's the fence-sitters who\n\r"
     "end up in hell. He can't stand a preacher who can't make up his\n\r"
     "mind. So pick a side and stick to it. A little good one day and a\n\r"
     "little evil the next won't get you anywhere but down below.\n\r"
     "Take it from me, honey, I know all about choosing sides.\n\r\n\r"},
    {'E', "(E) Welfare\n\r",
     "Welfare? Harumph! You don't see me applying for it. I have a\n\r"
     "real job. The bums out back fill in the forms, pick up their\n\r"
     "checks and spend every last dime at the crack house. The next\n\r"
     "day they're broke and standing in line again.\n\r"
     "If you want my advice, get out there and make some real money\n\r"
     "instead.\n\r\n\r"},
    {'F', "(F) Converting Whores to Your Religion\n\r",
     "Every now and then some clown comes in here and starts preaching.\n\r"
     "Most of the time Guido just lets him ramble on until he gets tired\n\r"
     "and leaves. Sometimes Guido gets mad and starts shooting at him.\n\r"
     "But once there was this preacher who came in here dressed to kill.\n\r"
     "He had a gold cross around his neck, a black suit, a gold tooth,\n\r"
     "a nice conservative tie, and he carried a Holy Bible. He preached\n\r"
     "like I've never heard anybody preach before. By the time he was\n\r"
     "through, Guido had tears in his eyes and ten of his ladies were\n\r"
     "down on their knees. For once they weren't working!\n\r"
     "I haven't seen anything like it since.\n\r\n\r"},
    {'G', "(G) The Evils of Consuming Alcohol-luh!\n\r",
     "Some rather conservative people think that liquor is the Devil's\n\r"
     "own brew. I don't think a drink or two ever hurt anybody. It sure\n\r"
     "doesn't hurt me. But then, I don't have to get up and perform in\n\r"
     "front of a crowd the way you do.\n\r\n\r"},
    {'H', "(H) Health Benefits of Drinking Water\n\r",
     "I don't really know that much about water. I never drink it, but\n\r"
     "I've noticed something about the preachers who order it at the\n\r"
     "bar. They always seem to bless it before they drink it, and then\n\r"
     "they spend a long, long time in the bathroom.\n\r"
     "Maybe there's something in that water after all.\n\r"
     "I think I'll stick to whiskey.\n\r\n\r"},
    {'I', "(I) The Back Door\n\r",
     "<blush> I'm not into that at all, but I think Cindy is. She'll be\n\r"
     "here tomorrow.\n\r\n\r"},
    {'J', "(J) Autoeroticism\n\r",
     "Yeccch! I shouldn't even be talking about this, but there was this\n\r"
     "guy named Darev who used to come in here. He'd sit at a table in\n\r"
     "the corner, and when he thought nobody was looking he'd do it\n\r"
     "right there under the table. Disgusting! One night he paid one of\n\r"
     "the girls $20 just to sit with him, and he never even touched her.\n\r"
     "Bruno finally threw him out the back door.\n\r"
     "Some guys are just plain weird.\n\r\n\r"},
    {'K', "(K) Condoms\n\r",
     "If you need condoms, there is a machine in the restroom. I don't\n\r"
     "know how much longer it will be there, though. Somebody keeps\n\r"
     "breaking into it and stealing all of the money.\n\r\n\r"},
    {'L', "(L) Graffiti\n\r",
     "Oh, I'm sorry about that. Somebody is always writing graffiti on\n\r"
     "the restroom walls. There used to be a nice preacher who came in\n\r"
     "and scrubbed them clean, but nobody has seen him around lately.\n\r"
     "I guess it'll just keep piling up.\n\r\n\r"},
};

constexpr const char* kBroke[] = {
    "You fumble around in your pockets (some longer than others) and\n\r",
    "discover that you are just about broke. Bruno eyes you suspiciously.\n\r",
    "The hooker tells you, \"Better go apply for welfare. Oh, and leave\n\r",
    "by the back door, will you?\"\n\r"};

// Prints kBroke; every caller returns right after it without charging.
void broke() {
  for (const char* line : kBroke) od_disp_str(line);
}

// Takes the gift from the player's fresh record, with `minutes` and
// `points`; false, with nothing paid, when he no longer holds that much.
bool pay(int pn, int whoregift, int minutes, int points) {
  bool paid = false;
  update_stats(pn, [&](common::player& p) {
    // Compared with the money on the fresh record, so a gift larger than what he holds is refused
    // here even though the snapshot passed kLeastCash.
    if (static_cast<float>(whoregift) > p.money) return;
    p.money -= static_cast<float>(whoregift);
    // Time goes down through fewer; righteousness drops by points, with -1000 and 1000 passed to
    // bounded as the limits.
    p.plytime = fewer(p.plytime, minutes);
    p.rightlvl = bounded(p.rightlvl - points, -1000, 1000);
    paid = true;
  });
  return paid;
}

// Only shows text; pay already charged the time and righteousness.
void upstairs() {
  od_clr_scr();
  od_set_attrib(14);
  od_disp_str("Oooooh, Baby! I'm gonna treat you real nice!\n\r\n\r");
  od_set_attrib(13);
  od_disp_str("The hooker takes you upstairs and does just that. You\n\r");
  od_disp_str("didn't gain any useful information, but you sure did\n\r");
  od_disp_str("have fun!\n\r");
  od_set_attrib(10);
  od_disp_str("\n\rPress any key...");
  od_get_key(true);
}

void ask_question() {
  od_clr_scr();
  od_set_attrib(10);
  od_disp_str("What would you like to ask the hooker about?\n\r\n\r");
  od_set_attrib(11);
  // The menu lines come from the same table as the answers, so adding an entry adds both.
  for (const question& q : kQuestions) od_disp_str(q.line);
  od_set_attrib(10);
  od_disp_str("\n\r>");
  // upcase makes a and A pick the same entry.
  const char key = upcase(od_get_key(true));
  od_clr_scr();
  od_set_attrib(10);
  od_disp_str("The hooker replies:\n\r\n\r");
  od_set_attrib(11);
  // Linear search by key. An unknown key, such as M or a digit, gets the ask-again reply instead
  // of an answer, and the gift stays spent.
  const question* q = std::find_if(std::begin(kQuestions), std::end(kQuestions),
                                   [key](const question& c) { return c.key == key; });
  od_disp_str(q != std::end(kQuestions) ? q->answer
                                        : "I'm sorry, could you ask me that again? \n\r\n\r");
  od_set_attrib(14);
  od_disp_str("Press any key...");
  od_get_key(true);
}

void thrown_out(int pn, int whoregift) {
  od_clr_scr();
  od_set_attrib(14);
  od_disp_str("The hooker shouts, \"Hey, Bruno, we got a freeloader here!\n\r");
  // Shows the rejected amount as it was entered, for example 15 or 0.
  od_printf("He just offered me %d bucks!", whoregift);
  od_disp_str(" Toss him out the back!\n\r\n\r");
  od_set_attrib(10);
  od_disp_str("Press any key to get tossed out...");
  od_get_key(true);
  // Nothing was charged; control passes to the alley through the back door.
  to_alley(pn);
}

}  // namespace

// The gift is taken from the record as it is when paid: if the player's money
// fell below it since he was asked, he is sent away as if broke.
void hooker_help(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  getstats(pn);
  od_disp_str("You walk up to a hooker and ask if you can talk to her. She\n\r");
  od_disp_str("replies, \"Sure, but my time costs money.\"\n\r\n\r");
  od_set_attrib(10);
  // kLeastCash only gates the conversation, and the gift is never compared with the snapshot: a
  // player holding $150 can offer $500 here and be refused later in pay.
  if (stats.money < kLeastCash) {
    broke();
    return;
  }
  od_disp_str("How much will you give-vuh? (dollars) >");
  const int whoregift = read_num();
  if (whoregift <= kMostForNothing) {
    thrown_out(pn, whoregift);
    return;
  }
  // For example, 50 buys an answer for 5 minutes and no righteousness, while 100 goes upstairs for
  // 30 minutes and 10 points of righteousness.
  const bool goes_upstairs = whoregift > kMostForAnAnswer;
  if (!pay(pn, whoregift, goes_upstairs ? 30 : 5, goes_upstairs ? 10 : 0)) {
    od_disp_str("\n\r");
    broke();
    return;
  }
  if (goes_upstairs)
    upstairs();
  else
    ask_question();
}
