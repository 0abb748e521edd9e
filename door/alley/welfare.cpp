/*
 * Runs the welfare office's application and the post office that delivers its answer.
 * apply_for_welfare charges an hour of play time, collects a form through fill_in_form and has
 * decide write the verdict into the player's welfare fields inside update_stats; nothing is shown
 * at that point. Later, post_office charges a queue wait and hands over to get_mail, which takes
 * the letter out of the record and pays any award in one update, then prints that copy with
 * read_letter. letter_waits is the shared test for whether a verdict is pending.
 */
#include "door/alley/welfare.h"

#include <cstring>
#include <string>

#include "door/frame/screen.h"
#include "door/frame/text_helpers.h"
#include "door/restroom/scene.h"
#include "door/store/player_file.h"
#include "kit/od.h"
#include "platform/random.h"

namespace {

constexpr int kApplicationMinutes = 60;
// The card field accepts only digits, so a length check is enough: "1234" stays at 4 and passes,
// "12345" marks a card holder, and an empty entry passes.
constexpr std::size_t kCardDigits = 4;  // more is a credit card
// Only cash strictly above this denies; exactly 1000.0 still qualifies.
constexpr double kCashLimit = 1000.0;
constexpr int kBaseAward = 169;
constexpr int kAlienBonus = 200;
constexpr int kMinutesPerCustomer = 3;
constexpr char kCaseworker[] = "Edna Quimby";

// Lives for one application only. The mailing address is read into a local in fill_in_form and
// never reaches this struct or decide.
struct application {
  char name[36];
  char card[80];
  int race;
  bool alien;
};

void fill_in_form(application& form) {
  od_set_attrib(15);
  od_disp_str("                  *** Application for Financial Assistance *** \n\r");
  od_disp_str("\n\rFailure to properly complete this form may cause benefits\n\r");
  od_disp_str("to be delayed or denied.\n\r");
  od_disp_str("\n\rPlease print your name >");
  od_input_str(form.name, 35, ' ', 'z');
  od_disp_str("\n\r\n\rYour mailing address:\n\r>");
  char address[80];
  od_input_str(address, 79, ' ', 'z');
  od_disp_str("\n\r\n\rVisa/MC number >");
  od_input_str(form.card, 79, '0', '9');
  od_disp_str("\n\r\n\rYour race? (check one)\n\r\n\r");
  od_disp_str("[0] Skip Question\n\r");
  od_disp_str("[1] Oriental\n\r");
  od_disp_str("[2] White\n\r");
  od_disp_str("[3] Hispanic\n\r");
  od_disp_str("[4] Native American\n\r");
  od_disp_str("[5] Black\n\r");
  od_disp_str(">");
  form.race = read_num();
  // Numbers above 5 fall back to 0, "Skip Question", which adds nothing to the award in decide.
  if (form.race > 5) form.race = 0;
  od_disp_str("\n\r\n\rAre you an illegal alien? (y/n) >");
  form.alien = read_yes_no() == 'Y';
  od_disp_str("\n\r\n\rOK. Keep watching your mailbox.\n\r");
}

// Decides on the applicant's fresh record. A denial lists its reasons and
// leaves an award that still waits at the post office in place.
void decide(common::player& p, const application& form) {
  common::welfare& w = p.handouts;
  w.ccard = std::strlen(form.card) > kCardDigits ? 1 : 0;
  w.badname = p.handle.str() != form.name ? 1 : 0;
  w.olimit = p.money > kCashLimit ? 1 : 0;
  // All three flags are written whether or not the applicant is denied, so an approval also clears
  // reasons left over from an earlier denial.
  if (w.ccard != 0 || w.badname != 0 || w.olimit != 0) return;
  // An approval replaces any waiting award rather than adding to it. Example: race 3, random(3)
  // giving 2, and an alien answer give 169 + 200 + 200 = 569.
  w.award = kBaseAward;
  if (form.race >= 1) w.award += 100 * platform::random(form.race);
  if (form.alien) w.award += kAlienBonus;
}

// A letter is pending when any welfare field is nonzero: an award, any denial reason, or both.
bool letter_waits(const common::welfare& w) {
  return w.award != 0 || w.ccard != 0 || w.badname != 0 || w.olimit != 0;
}

// An award that waited while a later application was denied is paid with
// the reasons of the denial in the same letter.
void read_letter(const std::string& handle, const common::welfare& w) {
  od_clr_scr();
  od_set_attrib(15);
  od_disp_str("Department of Financial Assistance\n\r");
  od_disp_str("101 West Church Street\n\r");
  od_disp_str("City of Shaz\n\r\n\r");
  od_disp_str("re: case#501564657846578465784301651\n\r");
  od_printf("Dear %s;\n\r\n\r", handle.c_str());
  // The award paragraph and the denial paragraph are independent, so one letter can carry either
  // one or both.
  if (w.award > 0) {
    od_disp_str("    We are sorry to inform you that we could find no legitimate\n\r");
    od_disp_str("reason to deny your welfare benefits. ");
    od_printf("Enclosed is $%d\n\r", static_cast<int>(w.award));
    od_disp_str("in cash, which could have just as easily have been spent padding\n\r");
    od_disp_str("the pockets of defense contractors were it not for people like \n\r");
    od_disp_str("you. We hope you're happy. \n\r\n\r\n\r");
  }
  if (w.ccard != 0 || w.badname != 0 || w.olimit != 0) {
    od_disp_str("    We are sorry to inform you that your application for assistance\n\r");
    od_disp_str("has been denied for the following reason(s):\n\r\n\r");
    od_set_attrib(14);
    if (w.ccard != 0) {
      od_disp_str("    You have a major credit card, which makes you ineligible under\n\r");
      od_disp_str("City of Shaz Revised Statute #329059821-7589431-75321.\n\r\n\r");
    }
    if (w.badname != 0)
      od_disp_str(
          "    The name on your application did not match the name in our records.\n\r\n\r");
    if (w.olimit != 0)
      od_disp_str("    Your cash on hand exceeded the maximum allowable limit.\n\r\n\r");
  }
  od_set_attrib(15);
  od_disp_str("                                      Very truly Yours,\n\r");
  // Pads 38 blank columns so the caseworker's name lines up under the closing.
  od_printf("%38s%s, caseworker\n\r", "", kCaseworker);
}

void no_mail() { od_disp_str("\n\rI don't see any mail for you here. Sorry.\n\r"); }

}  // namespace

void apply_for_welfare(int pn) {
  od_clr_scr();
  say(13, "The City of Shaz Department of Economic Security\n\r\n\r");
  say(11, "This place looks like a showroom for antique office equipment.\n\r");
  say(10, "\n\rThe clerk grunts and gestures toward a clipboard. It \n\r");
  od_disp_str("looks like she wants you to fill out an application. Do you want \n\r");
  od_disp_str("to apply for assistance? (y/n) >");
  if (read_yes_no() == 'N') {
    od_disp_str("\n\r\n\rRight! There must be a better way to make money...\n\r");
  } else {
    od_clr_scr();
    // The form takes its time however it is filled in.
    update_stats(pn, [](common::player& p) { p.plytime = fewer(p.plytime, kApplicationMinutes); });
    // Value-initialised, so the strings start empty, race starts at 0 and alien at false before
    // any input.
    application form{};
    fill_in_form(form);
    // The verdict is computed inside update_stats, so it reads the stored money and handle and
    // writes the flags in the same change. It must follow fill_in_form, which supplies the form.
    update_stats(pn, [&](common::player& p) { decide(p, form); });
  }
  wait_for_key(11, "\n\r\n\rPress any key...");
}

void post_office(int pn) {
  od_clr_scr();
  say(13, "The City of Shaz Post Office\n\r\n\r");
  say(11, "This place is really big! There is a long counter with\n\r");
  od_disp_str("ten service windows. Eight of them are closed. There is\n\r");
  od_disp_str("a ticket dispenser here in front of you.\n\r\n\r");
  say(10, "Would you like to take a number or leave? (t/l) >");
  if (read_choice("TL") == 'L') return;
  const int ticket = 25 + platform::random(74);
  const int ahead = 1 + platform::random(20);
  say(11, "\n\r\n\rYour ticket number is ");
  od_set_attrib(10);
  od_printf("%d", ticket);
  say(11, ". Now serving ");
  od_set_attrib(10);
  od_printf("%d", ticket - ahead);
  say(11, ". Would you like\n\r");
  od_disp_str("to stick around and wait, or leave? (w/l) >");
  if (read_choice("WL") == 'L') return;
  // Three minutes per customer ahead: with 7 ahead, the wait costs 21 minutes.
  const int minutes = kMinutesPerCustomer * ahead;
  update_stats(pn,
               [&](common::player& p) { p.plytime = static_cast<int16_t>(p.plytime - minutes); });
  say(11, "\n\r\n\rOK, after waiting around for ");
  od_set_attrib(10);
  od_printf("%d", minutes);
  say(11, " minutes, you finally make it\n\r");
  od_disp_str("to the counter.\n\r\n\r");
  wait_for_key(10, "Press any key...");
  // Leaving at either prompt skips get_mail, so mail is collected only after the wait has been
  // paid.
  get_mail(pn);
}

// The letter is taken out of the record and paid in one change, so it is
// read, and its award paid, once.
void get_mail(int pn) {
  od_clr_scr();
  od_set_attrib(11);
  // This first look uses the cached stats only to decide whether to ask; the record is checked
  // again inside the update below.
  if (!letter_waits(gstats(pn).handouts)) {
    no_mail();
  } else {
    od_disp_str("The clerk says, \"You have a letter from the welfare\n\r");
    od_disp_str("office. Want to read it? (y/y) >");
    read_choice("Y");
    std::string handle;
    common::welfare letter;
    update_stats(pn, [&](common::player& p) {
      handle = p.handle.shown();
      // The copy taken here is what gets printed, because the record is cleared in this same
      // update.
      letter = p.handouts;
      // The award is added to money as a float: money 500.0 with a 569 award becomes 1069.0.
      if (letter.award > 0) p.money = static_cast<float>(p.money + letter.award);
      // Resetting to a default welfare also clears the denial reasons, so each letter is delivered
      // once.
      p.handouts = common::welfare{};
    });
    if (letter_waits(letter))
      read_letter(handle, letter);
    else
      no_mail();  // read meanwhile on another node
  }
  wait_for_key(10, "\n\rPress any key...");
}
