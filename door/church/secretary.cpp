/*
 * Shows the secretary's list of topics and prints the answer for the key pressed. secretary_help
 * first takes members from the congregation, then lists every entry of kTopics, reads one key, and
 * prints each answer whose key matches it. The table alone decides what is offered and what is
 * answered.
 */
#include "door/church/secretary.h"

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "kit/od.h"

namespace {

// Members lost on each visit. fewer floors the count at 0, so a congregation of 3 drops to 0
// rather than -2.
constexpr int kMembersPerVisit = 5;

// One row of the menu: the uppercase key that selects it, the line shown in the list, and the full
// answer.
struct topic {
  char key;
  const char* line;
  const char* answer;
};

// Keys run from A to K in the order listed. A new topic needs its own uppercase key, because the
// answer loop prints every match.
const topic kTopics[] = {
    {'A', "(A) Buying a church\n\r",
     "You should always try to buy the best church you think you can safely\n\r"
     "afford. The churches downtown on 1st Street are tiny, but the ones out\n\r"
     "in the suburbs are huge. Maybe someday you could even buy the Divinity\n\r"
     "Temple on 100th Street and take over the Dudive Zerur Avovurav.\n\r"
     "Nah, probably not...\n\r"},
    {'B', "(B) Radio\n\r",
     "Once your church gets so big that you get tired of handing out\n\r"
     "literature, buy some radio advertising. It brings in new members,\n\r"
     "but it takes a day or so to work.\n\r"},
    {'C', "(C) TV\n\r",
     "When you get your church established and you are doing well, you\n\r"
     "should start a television ministry. The contributions can bring in\n\r"
     "a lot of money, but be careful: a show can lose money, too, if the\n\r"
     "viewers don't like it.\n\r"},
    {'D', "(D) Reverend Zorozedavuvu\n\r",
     "Reverend Zorozedavuvu owns a little evangelical supply shop\n\r"
     "downtown. He sells all kinds of things for your wardrobe, and some\n\r"
     "things that come in handy during a service.\n\r"},
    {'E', "(E) Recruiting Choir\n\r",
     "Recruiting choir members is not the easiest thing in the world to\n\r"
     "do. People will give you all kinds of excuses. But if your church\n\r"
     "is big enough, you'll always find some volunteers sooner or later.\n\r"
     "And you'll need a choir if you want an altar call. Nobody comes\n\r"
     "forward without a little music.\n\r"},
    {'F', "(F) Holding a Service\n\r",
     "Before you hold your service, make sure that you have done everything\n\r"
     "you need to do today. Once it starts, there's no walking out of it.\n\r"
     "The trick is to stir the congregation up without offending them.\n\r"
     "Do it in a way that fits the kind of person you are, and they'll\n\r"
     "follow you anywhere.\n\r"},
    {'G', "(G) Boning Me\n\r", "Try it some time. If I'm in a good mood, you might just get lucky.\n\r"},
    {'H', "(H) Faith Healing\n\r",
     "Faith healing is a great way to stir up the crowd, if you're, you\n\r"
     "know, the kind of preacher whose congregation would believe in it.\n\r"},
    {'I', "(I) Preaching a Sermon\n\r",
     "It's a funny thing about preaching. Some people can listen to it all\n\r"
     "day and never get tired of it. Others get bored halfway through and\n\r"
     "walk out. And the less experience a preacher has, the longer his\n\r"
     "sermons seem to go on.\n\r"},
    {'J', "(J) Altar Calls\n\r",
     "Oh, the altar call is my favorite part of the service. The choir\n\r"
     "sings, and the people come forward with their hearts just filled\n\r"
     "with the Holy Spirit.\n\r"},
    {'K', "(K) Begging Forgiveness\n\r",
     "Every now and then a preacher gets involved in a sex scandal or\n\r"
     "two. Even a rumour of one makes the offering suffer. Sometimes you\n\r"
     "just have to admit it, stand up in front of the congregation and\n\r"
     "beg forgiveness. A good cry helps a lot, too. People love to see a\n\r"
     "preacher cry.\n\r"},
};

}  // namespace

void secretary_help(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  // Charged before the question is asked, so an unmatched key, or leaving at the prompt, still
  // costs the members.
  update_stats(pn, [](common::player& p) { p.congsize = fewer(p.congsize, kMembersPerVisit); });
  od_disp_str("Your secretary coos, \"What would you like to know about?\"\n\r\n\r");
  od_set_attrib(10);
  // The list is printed straight from the table, so the menu and the answers stay in step.
  for (const topic& t : kTopics) od_disp_str(t.line);
  od_set_attrib(11);
  od_disp_str("\n\r>");
  // Uppercased so that a and A both reach topic A. A key with no topic prints the introduction and
  // no answer.
  const char key = upcase(od_get_key(true));
  od_clr_scr();
  od_set_attrib(10);
  od_disp_str("Your secretary sits down on the edge of her desk. As she\n\r");
  od_disp_str("crosses her legs, you catch a glimpse of her bright red\n\r");
  od_disp_str("bikini panties. She says:\n\r\n\r");
  od_set_attrib(11);
  // Scans the whole table instead of stopping at the first match.
  for (const topic& t : kTopics)
    if (t.key == key) od_disp_str(t.answer);
  wait_for_key(10, "\n\rPress any key...");
}
