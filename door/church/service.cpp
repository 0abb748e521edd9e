#include "door/church/service.h"

#include "door/frame/screen.h"
#include "door/church/service_actions.h"
#include "door/frame/text_helpers.h"
#include "door/store/player_file.h"
#include "door/town/standing.h"
#include "kit/od.h"
#include "platform/random.h"

bool healed = false;
bool called = false;
bool bible_read = false;
int preached = 0;
int sung = 0;

const std::array<const char*, 5> songs = {"", "Jesus Loves Me", "Just as I am", "Just as I Give",
                                          "I Only Masturbated"};

namespace {

constexpr int kServiceNeeds = 15;
constexpr float kLeastOffering = 150.0f;

const command kCommands[] = {
    {'A', "] Faith Healing\n\r", faith_heal},
    {'B', "] Preach Sermon\n\r", preach},
    {'C', "] Bible Reading\n\r", read_bible},
    {'D', "] Have the Choir Sing\n\r", choir_sing},
    {'E', "] Altar Call\n\r", alter_call},
    {'F', "] Beg Forgiveness\n\r", beg},
    {'G', "] Cry\n\r", cry},
    {'H', "] View Your Stats\n\r", view_stats},
    {'X', "] Pass the Offerin' Plate (ends your turn) \n\r", nullptr},
};

// How the crowd has taken the service so far.
void crowd_reaction(int f) {
  od_set_attrib(10);
  if (f >= 13 && f <= 15) {
    const char* const share[] = {"Some of ", "Most of ", "All of "};
    od_disp_str(share[f - 13]);
    od_disp_str(" the people are clapping their hands and swaying to and fro\n\r");
    od_disp_str(" chanting Jeeesssssuusss! Jeesssssussss!\n\r\n\r");
  } else if (f >= 2 && f <= 12) {
    od_printf("%d people shout AMEN!!!\n\r\n\r", f);
  } else if (f == 1) {
    od_disp_str("Someone in the back shouts AMEN!\n\r\n\r");
  }
}

void draw_service() {
  crowd_reaction(stats.svcfact);
  od_set_attrib(11);
  od_printf("             * CHURCH SERVICE IN PROGRESS - %d minutes remaining *\n\r\n\r",
            stats.plytime);
  if (sung > 0) {
    od_set_attrib(13);
    od_disp_str("                    The choir sings \"");
    od_set_attrib(10);
    od_printf("%s", songs[sung]);
    od_set_attrib(13);
    od_disp_str("\".\n\r\n\r");
  }
  draw_commands(kCommands, 10, 11);
  od_set_attrib(11);
  od_disp_str("\n\rDirect thy service>");
}

void out_of_time() {
  od_disp_str("Sorry, you're out of time for this service.");
  od_disp_str("Hope you \n\r");
  od_disp_str("remembered to pass the plate. hehehe\n\r\n\r");
  wait_for_key(10, " Press any key...");
}

// The plate: r x wardrobe x members x service factor, divided by the
// scandals when they are fewer, and never less than the least offering.
// The day's time ends with it.
float collect_offering(int pn) {
  const int draw = platform::random(6) + 2;
  float offrin = 0.0f;
  update_stats(pn, [&](common::player& p) {
    int r = draw;
    if (p.wardrobe > 0) r *= p.wardrobe;
    offrin = static_cast<float>(p.congsize * p.svcfact);
    offrin = static_cast<float>(r) * offrin;
    p.plytime = 0;
    if (p.scandal > 0 && p.scandal < offrin) offrin /= static_cast<float>(p.scandal);
    if (offrin < kLeastOffering) offrin = kLeastOffering;
    p.money += offrin;
  });
  return offrin;
}

// The slot of the service in progress, for a caller who leaves it.
int service_slot = 0;

// A service the caller leaves, by hanging up or running out of BBS time or
// patience, is closed as the plate closes it: there is no walking out of a
// service. Every access of a service holds the player file alone and waits
// for nothing while it does, so the door holds no file here.
void close_left_service() { collect_offering(service_slot); }

void pass_the_plate(int pn) {
  const float offrin = collect_offering(pn);
  od_control.od_on_hangup = nullptr;
  od_clr_scr();
  od_disp_str(" This service has netted you ");
  od_set_attrib(10);
  od_printf("$%1.2f", static_cast<double>(offrin));
  wait_for_key(11, "\n\r\n\r Press any key...");
}

}  // namespace

void hold_svc(int pn) {
  healed = false;
  called = false;
  bible_read = false;
  // The service is open from here: a stale factor is never offered.
  update_stats(pn, [](common::player& p) { p.svcfact = 0; });
  service_slot = pn;
  od_control.od_on_hangup = close_left_service;
  od_clr_scr();
  od_send_file("service");
  od_get_key(true);
  for (;;) {
    od_clr_scr();
    od_set_attrib(11);
    if (stats.plytime < kServiceNeeds) {
      out_of_time();
      break;
    }
    draw_service();
    const char key = upcase(od_get_key(true));
    if (key == 'X') break;
    run_command(kCommands, key, pn);
  }
  pass_the_plate(pn);
}
