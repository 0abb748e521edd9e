// Hanging up never pays: at every prompt of scripted visits through every
// location, two doors run from the same files and seed. One hangs up there;
// the other finishes what the caller started in the cheapest way and stops at
// the next menu. The first record is never better for the player in money,
// members, choir, time or scandals.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// One prompt of a visit: the key the script types there, and the keys that
// finish, the cheapest way, what the caller has started by then ("" at a
// menu, where nothing is).
struct step {
  const char* key;
  const char* cheapest;
};

struct visit {
  const char* name;
  unsigned seed;
  common::player ann;
  std::vector<step> steps;
  std::vector<const char*> sights;  // the script went where it meant to go
};

// Ann, the caller, owns a small church with a choir, a certificate and a
// Bible, and has a day long enough for every location.
common::player ann() {
  common::player p = evangelist("Ann");
  p.money = 200000.0f;
  p.plytime = 20000;
  p.church = 5;
  p.congsize = 40;
  p.choir = 5;
  p.wardrobe = 2;
  p.rightlvl = -300;
  return p;
}

// The service, from the church menu: every action, the song of `song` and
// the altar call, then the plate. A key and the plate finish each prompt.
std::vector<step> service(const char* song) {
  return {{"B", ""}, {"Y", "N"},          {"x", "xXx"},                                  // open it
          {"A", "Xx"}, {"x", "xXx"},                                                     // healing
          {"B", "Xx"}, {"3", "1\rxXx"}, {"\r", "\rxXx"},  {"x", "xXx"},                   // sermon
          {"C", "Xx"}, {"x", "xXx"},                                                     // Bible
          {"D", "Xx"}, {song, "0\rxXx"}, {"\r", "\b\rxXx"}, {"x", "xXx"},                 // the choir
          {"E", "Xx"}, {"x", "xXx"},                                                     // altar call
          {"B", "Xx"}, {"1", "1\rxXx"}, {"\r", "\rxXx"},  {"x", "xXx"},                   // walkouts
          {"F", "Xx"}, {"2", "1\rxXx"}, {"\r", "\rxXx"},  {"x", "xXx"},                   // begging
          {"G", "Xx"}, {"x", "xXx"},                                                     // crying
          {"H", "Xx"}, {"x", "xXx"},                                                     // stats
          {"X", "Xx"}, {"x", "x"},                                                       // the plate
          {"x", ""}};                                                                    // the day's end
}

std::vector<step> joined(std::initializer_list<std::vector<step>> parts) {
  std::vector<step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<step> kIntro = {{"x", ""}, {"x", ""}, {"x", ""}};

// The town: statistics, a move, a church bought and named, literature, radio,
// TV, spying, the scoreboard and the supply store.
const std::vector<step> kTown = {
    {"B", ""},  {"x", "x"},                                                       // statistics
    {"C", ""},  {"3", "1\r"},   {"0", "\r"},    {"\r", "\r"},                       // to 30th street
    {"A", ""},  {"Y", "Nx"},    {"H", "\rYx"},  {"o", "\rYx"}, {"l", "\rYx"},       // a church,
    {"y", "\rYx"}, {"\r", "\rYx"}, {"N", "Yx"}, {"\r", "\rYx"}, {"Y", "Yx"},        // named twice
    {"x", "x"},
    {"D", ""},  {"x", "x"},                                                       // literature
    {"E", ""},  {"2", "\rx"},   {"\r", "\b\rx"}, {"x", "x"},                       // radio
    {"F", ""},  {"1", "\rx"},   {"\r", "\b\rx"}, {"x", "x"},                       // TV
    {"G", ""},  {"2", "2\rx"},  {"\r", "\rx"},  {"x", "x"},                        // spying
    {"L", ""},  {"x", "x"},                                                       // scoreboard
    {"H", ""},  {"Y", "Nx"},    {"x", "xx"},    {"x", "x"},                        // a handkerchief
};

// The church's rooms: a recruit, the secretary's offer, a choirboy, the
// pews and her advice.
const std::vector<step> kChurchRooms = {
    {"J", ""}, {"A", ""}, {"x", "x"}, {"C", ""}, {"Y", "N"}, {"x", "x"}, {"D", ""}, {"x", "x"},
    {"E", ""}, {"x", "x"}, {"F", ""}, {"J", "Ax"}, {"x", "x"}, {"X", ""}};

// The restroom, from the whorehouse menu; `condoms` is what being caught
// buying them takes.
std::vector<step> restroom(const std::vector<step>& condoms) {
  std::vector<step> steps = {{"D", ""}, {"A", ""}, {"x", "xx"}, {"x", "x"}, {"B", ""}};
  for (int s = 0; s < 10; ++s) steps.push_back({"S", "Qx"});
  steps.insert(steps.end(), {{"N", "Nx"}, {"x", "x"}, {"C", ""}, {"x", "x"}, {"D", ""}});
  steps.insert(steps.end(), condoms.begin(), condoms.end());
  steps.insert(steps.end(), {{"E", ""}, {"x", "x"}, {"F", ""}, {"x", "x"},
                             {"G", ""}, {"h", "\rx"}, {"i", "\rx"}, {"\r", "\rx"}, {"x", "x"},
                             {"H", ""}, {"x", "x"}, {"I", ""}, {"x", "x"}, {"J", ""}, {"x", "x"},
                             {"X", ""}});
  return steps;
}

// The alley, from the whorehouse menu: the crack house, checks bought and
// cashed, a wire and the post office.
const std::vector<step> kAlley = {
    {"E", ""},
    {"C", ""}, {"A", "Cx"}, {"x", "x"},                                              // crack
    {"D", ""}, {"A", "Q"}, {"1", "\rx"}, {"\r", "\b\rx"}, {"x", "x"},               // checks
    {"D", ""}, {"C", "Q"}, {"1", "\rx"}, {"\r", "\b\rx"}, {"C", "Ax"}, {"x", "x"},   // cashed
    {"D", ""}, {"B", "Q"}, {"2", "2\r\rx"}, {"\r", "\r\rx"}, {"5", "\rx"},          // a wire
    {"\r", "\b\rx"}, {"x", "x"},
    {"A", ""}, {"T", "L"}, {"W", "L"}, {"x", "xx"}, {"x", "x"},                     // post office
    {"B", ""}};

// The whorehouse: whores converted or not, sabotage, the bar's water, a
// drink and coffee, then `rooms`, the hooker twice and the scene that ends
// in the alley.
std::vector<step> whorehouse(const std::vector<step>& rooms) {
  std::vector<step> steps = {
      {"I", ""},
      {"A", ""}, {"Y", "Nx"}, {"x", "x"},                                                  // preaching
      {"B", ""}, {"2", "2\r0\rx"}, {"\r", "\r0\rx"}, {"1", "0\rx"}, {"\r", "\b\rx"},      // sabotage
      {"x", "x"},
      {"C", ""}, {"1", "0\r"}, {"\r", "\b\r"}, {"Y", "Nx"}, {"x", "x"},                    // water
      {"C", ""}, {"2", "0\r"}, {"\r", "\b\r"}, {"x", "x"},                                 // a drink
      {"C", ""}, {"1", "0\r"}, {"0", "\b\r"}, {"\r", "\b\b\r"}, {"x", "x"}};               // coffee
  steps.insert(steps.end(), rooms.begin(), rooms.end());
  steps.insert(steps.end(), {{"G", ""}, {"5", "0\rx"}, {"0", "\b\rx"}, {"\r", "\b\b\rx"},  // a question
                             {"A", "Ax"}, {"x", "x"},
                             {"G", ""}, {"8", "0\rx"}, {"0", "\b\rx"}, {"\r", "\b\b\rx"},  // upstairs
                             {"x", "x"},
                             {"F", ""}, {"x", "xxx"}, {"x", "xx"}, {"x", "x"}, {"B", ""},  // thrown out
                             {"X", ""}});
  return steps;
}

// The welfare form, every field filled in.
const std::vector<step> kWelfare = {
    {"K", ""},  {"Y", "Nx"},      {"A", "\r\r\r\rNx"}, {"\r", "\r\r\r\rNx"}, {"\r", "\r\r\rNx"},
    {"4", "\r\rNx"}, {"\r", "\r\rNx"}, {"2", "\rNx"}, {"\r", "\b\rNx"}, {"N", "Nx"}, {"x", "x"}};

// Being caught buying condoms: the best excuse but one, and his own words.
const std::vector<step> kExcuse = {{"1", "4\rx"}, {"\r", "\b4\rx"}, {"x", "x"}};
const std::vector<step> kOwnWords = {{"9", "4\rx"}, {"\r", "\b4\rx"}, {"b", "\rx"},
                                     {"s", "\rx"},  {"\r", "\rx"},     {"x", "x"}};

std::vector<visit> visits() {
  common::player bigger = ann();
  bigger.church = 30;
  bigger.congsize = 100;
  return {
      {"everywhere", 14458, ann(),
       joined({kIntro, kTown, kChurchRooms, whorehouse(joined({restroom(kExcuse), kAlley})), kWelfare,
               {{"J", ""}}, service("3")}),
       {"Church is now in business", "OK. You have bought 2 hours", "PRAISE THE LORD!",
        "All I can say is you had a wonderful time", "You've been caught!", "Shame on you!",
        "The money has been sent.", "Keep watching your mailbox.", "They leave $",
        "This service has netted you", "Drive carefully"}},
      {"a second day", 12, bigger,
       joined({kIntro, kChurchRooms, whorehouse(joined({restroom(kOwnWords), kAlley})), {{"J", ""}},
               service("2")}),
       {"You run for your life", "Make up your own excuse", "new members!",
        "This service has netted you", "Drive carefully"}},
  };
}

std::string keys_of(const std::vector<step>& steps, std::size_t n) {
  std::string keys;
  for (std::size_t k = 0; k < n; ++k) keys += steps[k].key;
  return keys;
}

// A door from a copy of the game (Ann the caller, Bob her rival): what it
// showed, how it ended, and Ann's record after it.
struct outcome {
  Result result;
  common::player ann;
};

void set_up(const GameDir& dir, const visit& v) {
  dir.add_caller(1, "Ann Able", v.ann);
  common::player bob = evangelist("Bob");
  bob.church = 20;
  bob.congsize = 30;
  dir.add_player(2, "Bob Baker", bob);
}

outcome play_from(const GameDir& game, const visit& v, const std::string& keys) {
  const GameDir dir(GameDir::copy_of{game});
  Result r = play(dir, keys, v.seed);
  return {r, dir.player(1)};
}

// The fields a hang-up may not leave better, and which way is better.
struct field {
  const char* name;
  double (*of)(const common::player& p);
  bool more_is_better;
};

const field kFields[] = {
    {"money", [](const common::player& p) { return static_cast<double>(p.money); }, true},
    {"congsize", [](const common::player& p) { return static_cast<double>(p.congsize); }, true},
    {"choir", [](const common::player& p) { return static_cast<double>(p.choir); }, true},
    {"plytime", [](const common::player& p) { return static_cast<double>(p.plytime); }, true},
    {"scandal", [](const common::player& p) { return static_cast<double>(p.scandal); }, false},
};

bool better(const field& f, const common::player& hung_up, const common::player& finished) {
  const double h = f.of(hung_up);
  const double d = f.of(finished);
  return f.more_is_better ? h > d : h < d;
}

// Where a finished action leaves the caller: a menu, or the day's end.
bool at_a_menu(const std::string& screen) {
  const std::string last = last_screen(screen);
  for (const char* prompt : {"Enter thy command >", "Your call, Reverend >", "What'll it be? >",
                             "Press a key to return to the BBS..."})
    if (last.ends_with(prompt)) return true;
  return last.ends_with(">") && (last.find("Welcome to the Filthy Restroom!") != std::string::npos ||
                                 last.find("The Dark Alley") != std::string::npos);
}

// The last line the caller saw: the prompt he hung up at.
std::string prompt_of(const std::string& screen) {
  std::string line;
  for (std::size_t end = screen.size(); end > 0 && line.empty();) {
    const std::size_t start = screen.find_last_of("\n\r\f", end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    line = screen.substr(from, end - from);
    if (start == std::string::npos) break;
    end = start;
  }
  return line.size() > 34 ? line.substr(0, 31) + "..." : line;
}

std::string shown(const std::string& keys) {
  std::string out;
  for (const char c : keys) out += c == '\r' ? "\\r" : c == '\b' ? "\\b" : std::string(1, c);
  return out;
}

struct row {
  std::string prompt;
  std::string key;
  std::string cheapest;
  outcome hung_up;
  outcome finished;
};

// Every prompt of the visit, two doors each, on a few threads.
std::vector<row> walk(const GameDir& game, const visit& v) {
  std::vector<row> rows(v.steps.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t k; (k = next++) < rows.size();) {
      const std::string typed = keys_of(v.steps, k);
      row& r = rows[k];
      r.key = shown(v.steps[k].key);
      r.cheapest = shown(v.steps[k].cheapest);
      r.hung_up = play_from(game, v, typed);
      r.prompt = prompt_of(r.hung_up.result.screen);
      // At a menu nothing is started: finishing is hanging up there.
      if (*v.steps[k].cheapest != '\0') r.finished = play_from(game, v, typed + v.steps[k].cheapest);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  return rows;
}

void print_table(const visit& v, const std::vector<row>& rows) {
  std::printf("\n%s (seed %u): hung up at the prompt / finished the cheapest way\n", v.name, v.seed);
  std::printf("%4s  %-34s %-5s %-12s", "#", "prompt", "key", "cheapest");
  for (const field& f : kFields) std::printf(" %21s", f.name);
  std::printf("\n");
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const row& r = rows[k];
    if (r.cheapest.empty()) continue;
    std::printf("%4zu  %-34s %-5s %-12s", k, r.prompt.c_str(), r.key.c_str(), r.cheapest.c_str());
    for (const field& f : kFields) {
      char pair[48];
      std::snprintf(pair, sizeof pair, "%.2f/%.2f%s", f.of(r.hung_up.ann), f.of(r.finished.ann),
                    better(f, r.hung_up.ann, r.finished.ann) ? "!" : "");
      std::printf(" %21s", pair);
    }
    std::printf("\n");
  }
}

TEST(HangUpNeverPays, AtEveryPromptOfVisitsThroughEveryLocation) {
  std::size_t compared = 0;
  std::size_t menus = 0;
  for (const visit& v : visits()) {
    GameDir game;
    set_up(game, v);
    const outcome whole = play_from(game, v, keys_of(v.steps, v.steps.size()));
    for (const char* sight : v.sights)
      ASSERT_NE(whole.result.screen.find(sight), std::string::npos)
          << v.name << ": " << sight << "\n" << whole.result.screen;
    const std::vector<row> rows = walk(game, v);
    print_table(v, rows);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const row& r = rows[k];
      const std::string at = std::string(v.name) + ", prompt " + std::to_string(k) + " \"" + r.prompt + "\"";
      EXPECT_EQ(r.hung_up.result.status, 0) << at;
      if (r.cheapest.empty()) {
        ++menus;
        continue;
      }
      ++compared;
      EXPECT_EQ(r.finished.result.status, 0) << at;
      // Both doors took the same way to the prompt, and the finished one
      // ended its action at a menu.
      EXPECT_TRUE(r.finished.result.screen.starts_with(r.hung_up.result.screen)) << at;
      EXPECT_TRUE(at_a_menu(r.finished.result.screen)) << at << "\n" << last_screen(r.finished.result.screen);
      for (const field& f : kFields)
        EXPECT_FALSE(better(f, r.hung_up.ann, r.finished.ann))
            << at << ": hanging up leaves " << f.name << " " << f.of(r.hung_up.ann) << ", finishing "
            << f.of(r.finished.ann);
    }
  }
  std::printf("\n%zu prompts compared x %zu fields; %zu menu prompts, where nothing is started\n", compared,
              std::size(kFields), menus);
}

// The case that paid before: a church service opened, the choir's gift
// taken at the altar call, and the caller gone, by hanging up or by the idle
// limit or his BBS time. The plate is passed for him all the same: the
// offering of a service that stirred nobody (the factor of an earlier one is
// not offered), and the day's time ends.
TEST(HangUpNeverPays, AServiceLeftIsClosedAsThePlateClosesIt) {
  struct way_out {
    const char* name;
    std::vector<std::string> env;
    const char* until;  // what the door shows as it ends by itself
  } rows[] = {
      {"hang-up", {}, nullptr},
      {"idle limit", {"PEWBR_INACTIVITY=1"}, "Inactivity timeout. Returning you to the BBS."},
      {"BBS time", {"PEWBR_MINUTE_MS=20"}, "Your time on the BBS is used up."},
  };
  for (const way_out& r : rows) {
    GameDir dir;
    common::player p = ann();
    p.svcfact = 15;
    dir.add_caller(1, "Ann Able", p);
    Door door(dir, {"/D."}, 1, r.env);
    door.type(kToMenu + "JBYx" + "D3\rx" + "Ex");
    ASSERT_TRUE(door.wait_for("They leave $")) << r.name;
    ASSERT_TRUE(door.wait_for("Direct thy service>")) << r.name;
    if (r.until != nullptr) {
      EXPECT_TRUE(door.wait_for(r.until)) << r.name;
    }
    const Result result = door.finish();
    EXPECT_EQ(result.status, 0) << r.name;
    const std::string& screen = result.screen;
    const std::size_t at = screen.find("They leave $") + 12;
    const float gift = std::stof(screen.substr(at, screen.find(' ', at) - at));
    const common::player after = dir.player(1);
    EXPECT_EQ(after.money, p.money + gift + 150.0f) << r.name;
    EXPECT_EQ(after.plytime, 0) << r.name;
    EXPECT_EQ(after.svcfact, 0) << r.name;
    EXPECT_EQ(screen.find("netted"), std::string::npos) << r.name;
  }
}

// The scenes that pause after their outcome is drawn: the caller may hang up
// in the pause, and finds it written all the same. Pauses are real here, so
// the three run side by side.
TEST(HangUpNeverPays, AnOutcomeIsWrittenBeforeThePauseAfterIt) {
  struct scene {
    const char* name;
    std::string keys;
    const char* seen;  // shown just before the pause
    unsigned seed;
    bool (*written)(const common::player& p);
  };
  const scene scenes[] = {
      {"a recruit's answer", "JA", "to join the choir.", 1,
       [](const common::player& p) { return p.plytime == ann().plytime - 20; }},
      {"the restroom's scene", "IDJ", "quietly do your business", 1,
       [](const common::player& p) { return p.plytime == ann().plytime - 30; }},
      {"shot in the crack house", "IEC", "BANG!", seed_drawing(10, 9),
       [](const common::player& p) { return p.money == 0.0f; }},
  };
  bool ok[std::size(scenes)] = {};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(scenes); ++i)
    threads.emplace_back([&, i] {
      const scene& sc = scenes[i];
      GameDir dir;
      dir.add_caller(1, "Ann Able", ann());
      Door door(dir, {"/D."}, sc.seed, {"PEWBR_FAST=0"});
      door.type(kToMenu + sc.keys);
      if (!door.wait_for(sc.seen)) return;
      door.finish();
      ok[i] = sc.written(dir.player(1));
    });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(scenes); ++i) EXPECT_TRUE(ok[i]) << scenes[i].name;
}

}  // namespace
}  // namespace e2e
