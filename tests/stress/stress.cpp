// Many nodes at once. Callers play seeded random visits through pipes on up
// to 24 nodes while pbmaint --force runs again and again beside them; some
// doors are killed with SIGKILL at random moments. Every deed one player
// does to another (spying, sabotage, God's broadcast, wired money) goes into
// a ledger when the screen has confirmed it, and at the end every file is
// checked and every ledger entry looked for.
//
//   stress [--nodes N] [--visits N] [--actions N] [--wires N] [--seed N]
//          [--kill-rate F]
//
// Exit status 0 when nothing was lost or corrupted.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/records.h"
#include "platform/shared_file.h"
#include "tests/e2e/harness.h"

namespace {

using namespace std::chrono_literals;
using e2e::Door;
using e2e::GameDir;

struct options {
  int nodes = 6;
  int visits = 3;
  int actions = 80;
  int wires = 4;
  unsigned seed = 1;
  double kill_rate = 0.2;
};

options read_options(int argc, char** argv) {
  options o;
  if (argc % 2 == 0) {
    std::fprintf(stderr, "stress: every option takes a value\n");
    std::exit(2);
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* v = argv[i + 1];
    if (name == "--nodes") o.nodes = std::atoi(v);
    else if (name == "--visits") o.visits = std::atoi(v);
    else if (name == "--actions") o.actions = std::atoi(v);
    else if (name == "--wires") o.wires = std::atoi(v);
    else if (name == "--seed") o.seed = static_cast<unsigned>(std::atol(v));
    else if (name == "--kill-rate") o.kill_rate = std::atof(v);
    else {
      std::fprintf(stderr, "stress: unknown option %s\n", argv[i]);
      std::exit(2);
    }
  }
  if (o.nodes < 2 || o.nodes > common::kLastSlot) {
    std::fprintf(stderr, "stress: --nodes must be 2..24\n");
    std::exit(2);
  }
  return o;
}

std::string handle_of(int slot) {
  return std::string("Rev") + static_cast<char>('0' + slot / 10) + static_cast<char>('0' + slot % 10);
}

// The slot whose handle starts at `at`, or 0.
int slot_at(const std::string& screen, std::size_t at) {
  if (screen.compare(at, 3, "Rev") != 0 || at + 5 > screen.size()) return 0;
  const int tens = screen[at + 3] - '0';
  const int ones = screen[at + 4] - '0';
  if (tens < 0 || tens > 9 || ones < 0 || ones > 9) return 0;
  return tens * 10 + ones;
}

// Players 1 and 2 stand on the last street with no choir, so God scolds them
// at every login and tells every player whose church stands above the 5th
// street; every fifth player's church is too small to hear of it.
constexpr int kGodTalkers = 2;
constexpr float kStartMoney = 200000.0f;

common::player starting_record(int slot) {
  common::player p = e2e::evangelist(handle_of(slot));
  p.money = kStartMoney;
  p.church = static_cast<int16_t>(slot <= kGodTalkers ? 99 : slot % 5 == 0 ? 3 : 10 + slot);
  p.street = p.church;
  p.congsize = static_cast<int16_t>(p.church);
  p.churchnam.set("Stress " + handle_of(slot));
  return p;
}

bool hears_god(int slot) { return starting_record(slot).church > 5; }

std::string caller_of(int slot) { return e2e::numbered("Caller ", slot); }

struct figures {
  std::atomic<long> visits{0}, actions{0}, kills{0}, spies{0}, sabotages{0}, broadcasts{0},
      wires{0}, waits{0}, bad_ends{0};
  // Kills after the amount of a wire was typed, before the screen said it
  // was sent: they land in the wire's change or just beside it.
  std::atomic<long> wire_kills{0};
};

// What the screens confirmed, and what the victims were shown.
class ledger {
 public:
  void post(int to, const std::string& text) {
    std::lock_guard lock(m_);
    ++posted_[{to, text}];
  }
  void shown(int to, const std::string& text) {
    std::lock_guard lock(m_);
    ++shown_[{to, text}];
  }
  // A killed login may have taken messages off the queue that never reached
  // the screen.
  void excuse(int to) {
    std::lock_guard lock(m_);
    excused_.insert(to);
  }
  // Guido's bullets cost a player his church, and with it God's news: who
  // hears of God is no longer known for him.
  void lost_church(int pn) {
    std::lock_guard lock(m_);
    churchless_.insert(pn);
  }
  // Confirmed messages neither shown nor still queued.
  long lost(const GameDir& dir, long& excused) const;

 private:
  mutable std::mutex m_;
  std::map<std::pair<int, std::string>, int> posted_, shown_;
  std::set<int> excused_, churchless_;
};

long ledger::lost(const GameDir& dir, long& excused) const {
  auto found = shown_;
  const auto waits = dir.recipients();
  for (int i = 0; i < common::kMessages; ++i)
    if (waits[i] > 0) ++found[{waits[i], dir.message_text(i)}];
  long lost = 0;
  for (const auto& [key, n] : posted_) {
    const int missing = n - found[key];
    if (missing <= 0) continue;
    const bool from_god = key.second.ends_with(" talked to God.");
    if (excused_.count(key.first) != 0 || (from_god && churchless_.count(key.first) != 0)) {
      excused += missing;
      continue;
    }
    lost += missing;
    std::printf("LOST: %d x \"%s\" for slot %d\n", missing, key.second.c_str(), key.first);
  }
  return lost;
}

const std::string kHeading = "Since you were on last, these things happened...\n\r\n\r";
const std::string kAllSeen = "\n\r\n\rAll messages have been seen.";

void read_login(const std::string& screen, int pn, bool killed, ledger& book) {
  const auto a = screen.find(kHeading);
  const auto b = a == std::string::npos ? a : screen.find(kAllSeen, a);
  if (b == std::string::npos) {
    if (killed) book.excuse(pn);
    return;
  }
  const std::string lines = screen.substr(a + kHeading.size(), b - a - kHeading.size());
  std::size_t at = 0;
  while (at <= lines.size()) {
    auto end = lines.find("\n\r", at);
    if (end == std::string::npos) end = lines.size();
    if (end > at) book.shown(pn, lines.substr(at, end - at));
    at = end + 2;
  }
}

// Each deed is counted only when the screen shows something the door writes
// after the deed is done.
void read_deeds(const std::string& screen, int pn, int nodes, ledger& book, figures& fig) {
  const std::string me = handle_of(pn);
  const std::string spy_mark = "The Right Reverend ";
  for (auto at = screen.find(spy_mark); at != std::string::npos;
       at = screen.find(spy_mark, at + 1)) {
    const int victim = slot_at(screen, at + spy_mark.size());
    const auto key = screen.find("\n\rPress any key...", at);
    if (victim == 0 || key == std::string::npos || screen.size() <= key + 18) continue;
    book.post(victim, me + " spied on you.");
    ++fig.spies;
  }
  const std::string scandal_mark = "What a scandal!!!  Headline news!!\n\r\n\r";
  for (auto at = screen.find(scandal_mark); at != std::string::npos;
       at = screen.find(scandal_mark, at + 1)) {
    const int victim = slot_at(screen, at + scandal_mark.size());
    if (victim == 0 || screen.find("\n\rPress any key.....", at) == std::string::npos) continue;
    book.post(victim, me + " sabotaged you. Check your stats for losses.");
    ++fig.sabotages;
  }
  // The prayer in the restroom hears from God too; only the judgement at
  // login is broadcast.
  if (screen.find("You open your eyes and see a white tunnel") != std::string::npos)
    book.lost_church(pn);
  const std::string god_mark = " I AM IMPRESSED WITH THE WORK YOU HAVE DONE ON THIS EARTH,\n\r";
  for (auto at = screen.find(god_mark); at != std::string::npos;
       at = screen.find(god_mark, at + 1)) {
    if (screen.find("Press any key..", at) == std::string::npos) continue;
    for (int s = 1; s <= nodes; ++s)
      if (s != pn && hears_god(s)) book.post(s, me + " talked to God.");
    ++fig.broadcasts;
  }
}

void count_waits(const std::string& screen, figures& fig) {
  fig.waits += e2e::count(screen, "Waiting for disk access");
}

// A visit's end: killed, or ended by the game or the hang-up with status 0.
void end_visit(const e2e::Result& r, bool killed, int pn, figures& fig) {
  ++fig.visits;
  if (killed) {
    ++fig.kills;
    return;
  }
  if (r.status != 0 || !r.errors.empty()) {
    ++fig.bad_ends;
    std::printf("BAD END: slot %d status %d errors \"%s\"\n", pn, r.status, r.errors.c_str());
  }
}

// Keys a caller might press anywhere: menu letters, answers, numbers, Enter.
const std::string kKeys = "ABCDEFGHIJKLABCDEFGHIJKLQXYNYN0123456789123\r\r\rz ";
// Keys that leave any menu and the game; numbers for a prompt that insists.
const std::string kWindDown = "XQY\rB1\r2\rNx";

// A wire the caller asked for: made for sure, or perhaps made (the door was
// killed after the amount was typed and before the screen said so).
struct wire {
  int from, to, hundreds;
  bool sure;
};

class node_player {
 public:
  node_player(const GameDir& dir, const options& o, int pn, ledger& book, figures& fig)
      : dir_(dir), o_(o), pn_(pn), book_(book), fig_(fig), path_(dir.node(pn, caller_of(pn))),
        rng_(o.seed * 1000003u + static_cast<unsigned>(pn)) {}

  void random_visit(int visit);
  void wire_visit(int visit);

 private:
  unsigned visit_seed(int visit) { return o_.seed * 7919u + static_cast<unsigned>(pn_ * 131 + visit); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  void pause_a_little() { std::this_thread::sleep_for(std::chrono::microseconds(below(20000))); }
  bool to_menu(Door& door);
  void send_wire(Door& door, bool kill, std::vector<wire>& out);

  const GameDir& dir_;
  const options& o_;
  int pn_;
  ledger& book_;
  figures& fig_;
  std::string path_;
  std::mt19937 rng_;
};

void node_player::random_visit(int visit) {
  Door door(dir_, {"/D" + path_}, visit_seed(visit));
  const int kill_at = chance(o_.kill_rate) ? below(o_.actions) : -1;
  bool killed = false;
  for (int k = 0; k < o_.actions && door.settle(5ms, 3s); ++k) {
    door.type(std::string(1, kKeys[static_cast<std::size_t>(below(static_cast<int>(kKeys.size())))]));
    ++fig_.actions;
    if (k == kill_at) {
      pause_a_little();
      killed = true;
      break;
    }
  }
  for (int k = 0; !killed && k < 400 && door.settle(5ms, 3s); ++k)
    door.type(std::string(1, kWindDown[static_cast<std::size_t>(k) % kWindDown.size()]));
  const e2e::Result r = killed ? door.kill_now() : door.finish();
  read_login(r.screen, pn_, killed, book_);
  read_deeds(r.screen, pn_, o_.nodes, book_, fig_);
  count_waits(r.screen, fig_);
  end_visit(r, killed, pn_, fig_);
}

std::mutex wires_mutex;
std::vector<wire> all_wires;

bool node_player::to_menu(Door& door) {
  for (int k = 0; k < 20; ++k) {
    if (door.wait_for("Enter thy command >", 300ms)) return true;
    door.type("x");
  }
  return false;
}

void node_player::send_wire(Door& door, bool kill, std::vector<wire>& out) {
  int to = 1 + below(o_.nodes - 1);
  if (to >= pn_) ++to;
  const int hundreds = below(100);
  door.type("DB");
  if (!door.wait_for("Wire money to which player?", 20s)) return;
  door.type(std::to_string(to) + "\r");
  if (!door.wait_for("(99 max) >", 20s)) return;
  door.type(std::to_string(hundreds) + "\r");
  if (kill) {
    pause_a_little();
    out.push_back({pn_, to, hundreds, false});
    ++fig_.wire_kills;
    return;
  }
  if (!door.wait_for("\n\rPress any key...", 20s)) return;
  const std::string& s = door.screen();
  const auto sent = s.rfind("OK. The money has been sent.");
  const auto asked = s.rfind("(99 max) >");
  if (sent != std::string::npos && sent > asked) {
    out.push_back({pn_, to, hundreds, true});
    ++fig_.wires;
  }
  door.type("x");
}

// Through the whorehouse's back door to the money shop, a few wires, home.
void node_player::wire_visit(int visit) {
  Door door(dir_, {"/D" + path_}, visit_seed(visit) + 500);
  const int kill_at = chance(o_.kill_rate) ? below(o_.wires) : -1;
  std::vector<wire> made;
  bool killed = false;
  if (to_menu(door)) {
    door.type("I");
    door.wait_for("Exit whorehouse", 20s);
    door.type("E");
    for (int w = 0; w < o_.wires && !killed; ++w) {
      if (!door.wait_for("white door", 20s)) break;
      killed = w == kill_at;
      send_wire(door, killed, made);
    }
    if (!killed) door.type("BXQY");
  }
  const e2e::Result r = killed ? door.kill_now() : door.finish();
  read_login(r.screen, pn_, killed, book_);
  read_deeds(r.screen, pn_, o_.nodes, book_, fig_);
  count_waits(r.screen, fig_);
  end_visit(r, killed, pn_, fig_);
  std::lock_guard lock(wires_mutex);
  all_wires.insert(all_wires.end(), made.begin(), made.end());
}

int problems = 0;

void problem(const std::string& what) {
  ++problems;
  std::printf("CORRUPT: %s\n", what.c_str());
}

int run_program(const GameDir& dir, const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Only raw descriptors here: the harness's stdio buffers belong to it.
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, 1) < 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// pbmaint --force again and again while the doors play.
class maintenance {
 public:
  explicit maintenance(const GameDir& dir) : thread_([this, &dir] {
      while (!stop_) {
        if (const int status = run_program(dir, {PBMAINT_BIN, "--force"}); status == 0) {
          ++runs;
        } else {
          ++failures;
          std::printf("PBMAINT FAILED: status %d\n", status);
        }
        std::this_thread::sleep_for(100ms);
      }
    }) {}
  ~maintenance() {
    stop_ = true;
    thread_.join();
  }
  std::atomic<long> runs{0}, failures{0};

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void play_phase(const std::vector<node_player*>& players, int visits,
                void (node_player::*visit)(int)) {
  std::vector<std::thread> threads;
  for (node_player* p : players)
    threads.emplace_back([p, visits, visit] {
      for (int v = 0; v < visits; ++v) (p->*visit)(v);
    });
  for (auto& t : threads) t.join();
}

// --- end checks ---


bool handle_ok(const common::text_field<36>& h) {
  const std::string s = h.str();
  if (s.size() < 2 || s.size() > 35) return false;
  for (const char c : s)
    if (c < ' ' || c > 'z') return false;
  return true;
}

void check_record(int slot, const common::player& p, bool occupied) {
  const std::string at = "slot " + std::to_string(slot) + ": ";
  auto within = [&](const char* field, int v, int lo, int hi) {
    if (v < lo || v > hi)
      problem(at + field + " " + std::to_string(v) + " outside " + std::to_string(lo) + ".." +
              std::to_string(hi));
  };
  within("rightlvl", p.rightlvl, -1000, 1000);
  within("scandal", p.scandal, 0, 25);
  within("plytime", p.plytime, -32768, 1000);
  within("wardrobe", p.wardrobe, 0, 10);
  within("street", p.street, 1, 99);
  within("church", p.church, 0, 99);
  within("radtime", p.radtime, 0, 20);
  within("tvtime", p.tvtime, 0, 20);
  within("drunk", p.drunk, 0, 32767);
  within("congsize", p.congsize, 0, 32767);
  within("choir", p.choir, 0, 32767);
  within("checks", p.checks, 0, 32767);
  if (!std::isfinite(p.money) || p.money < 0) problem(at + "money " + std::to_string(p.money));
  if (p.churchnam.str().size() > 50) problem(at + "church name longer than 50");
  if (occupied && (!handle_ok(p.handle) || p.handle.str() != handle_of(slot)))
    problem(at + "handle \"" + p.handle.str() + "\"");
  if (!occupied && !(p == common::blank_player())) problem(at + "free slot not blank");
}

void check_files(const GameDir& dir, int nodes) {
  for (const auto& f : common::kDataFiles)
    if (static_cast<int64_t>(dir.read_bytes(f.name).size()) != f.size)
      problem(std::string(f.name) + " changed its size");
  const auto names = dir.names();
  for (int s = 0; s < common::kSlots; ++s) {
    const bool occupied = s >= 1 && s <= nodes;
    if (names[s].str() != (occupied ? caller_of(s) : ""))
      problem("name entry " + std::to_string(s) + " is \"" + names[s].str() + "\"");
    check_record(s, dir.player(s), occupied);
  }
  const auto waits = dir.recipients();
  for (int i = 0; i < common::kMessages; ++i)
    if (waits[i] < 0 || waits[i] > nodes) problem("message " + std::to_string(i) + " for slot " +
                                                  std::to_string(waits[i]));
  const auto days = dir.days();
  if (days.delete_days != 999) problem("delete_days changed");
  for (int s = 0; s < common::kSlots; ++s)
    if (days.days_since[s] < 0) problem("days_since below 0");
  for (int s = 0; s < common::kSlots; ++s)
    if (dir.god(s).won == common::kWon) problem("a winner appeared");
}

// No lock outlives its door: every file opens alone at the first try.
void check_no_lock(const GameDir& dir) {
  for (const auto& f : common::kDataFiles) {
    platform::SharedFile file;
    if (file.open(dir.file(f.name).c_str(), platform::Access::read_write,
                  platform::Sharing::deny_read_write) != platform::OpenResult::ok)
      problem(std::string(f.name) + " is still held");
  }
  if (run_program(dir, {PBMAINT_BIN, "--force"}) != 0) problem("pbmaint failed after the run");
}

// Money wired is conserved: every balance is its start less $110 for each
// hundred sent plus $100 for each received, counting each wire the screen
// left open either wholly or not at all. A balance touched by one undecided
// open wire decides it; when none is, one is tried both ways.
class wire_books {
 public:
  wire_books(const std::vector<float>& before, const std::vector<float>& after)
      : expect_(before.begin(), before.end()), after_(after) {
    for (const wire& w : all_wires) {
      if (w.sure) apply(expect_, w);
      else open_.push_back(w);
    }
  }
  // Balances that no choice of the open wires explains (0 when one does).
  long wrong() {
    if (solve(std::vector<int>(open_.size(), -1))) return 0;
    long n = 0;
    for (std::size_t s = 1; s < after_.size(); ++s) n += expect_[s] != after_[s];
    return n == 0 ? 1 : n;
  }

 private:
  static void apply(std::vector<double>& e, const wire& w) {
    e[w.from] -= 110.0 * w.hundreds;
    e[w.to] += 100.0 * w.hundreds;
  }
  static double effect(const wire& w, std::size_t s) {
    double d = 0;
    if (static_cast<std::size_t>(w.from) == s) d -= 110.0 * w.hundreds;
    if (static_cast<std::size_t>(w.to) == s) d += 100.0 * w.hundreds;
    return d;
  }
  // made[k]: 1 the open wire k was made, 0 not, -1 undecided. Each balance
  // tries every choice of its undecided wires; a wire on which all the
  // choices that explain the balance agree is decided.
  bool solve(std::vector<int> made) {
    if (++tries_ > kMostTries) return false;
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t s = 1; s < after_.size(); ++s) {
        double rest = after_[s] - expect_[s];
        std::vector<std::size_t> undecided;
        for (std::size_t k = 0; k < open_.size(); ++k) {
          const double d = effect(open_[k], s);
          if (d == 0) continue;
          if (made[k] < 0) undecided.push_back(k);
          else if (made[k] == 1) rest -= d;
        }
        if (undecided.size() > kMostPerBalance) continue;
        unsigned all = ~0u;  // bits set in every choice that fits
        unsigned any = 0;    // bits set in some choice that fits
        bool fits = false;
        for (unsigned mask = 0; mask < (1u << undecided.size()); ++mask) {
          double sum = 0;
          for (std::size_t i = 0; i < undecided.size(); ++i)
            if (mask & (1u << i)) sum += effect(open_[undecided[i]], s);
          if (sum != rest) continue;
          fits = true;
          all &= mask;
          any |= mask;
        }
        if (!fits) return false;
        for (std::size_t i = 0; i < undecided.size(); ++i) {
          const bool always = (all & (1u << i)) != 0;
          const bool never = (any & (1u << i)) == 0;
          if (!always && !never) continue;
          made[undecided[i]] = always ? 1 : 0;
          changed = true;
        }
      }
    }
    for (std::size_t k = 0; k < open_.size(); ++k) {
      if (made[k] >= 0) continue;
      for (int choice : {0, 1}) {
        made[k] = choice;
        if (solve(made)) return true;
      }
      return false;
    }
    return true;
  }

  static constexpr std::size_t kMostPerBalance = 16;
  static constexpr long kMostTries = 1000000;  // no choice explains the balances
  long tries_ = 0;
  std::vector<double> expect_;
  std::vector<float> after_;
  std::vector<wire> open_;
};

// Between the phases, with no program running: every balance becomes whole
// dollars of at most $500000, so that the doors' single-precision sums of
// wires (multiples of $10) stay exact and can be compared to the dollar; and
// a fresh day for all, so that no wire visit starts out of time and reaches
// the day's end, whose TV hours pay. Nothing but wires moves money then.
void whole_dollars(const GameDir& dir, int nodes) {
  for (int s = 1; s <= nodes; ++s) {
    common::player p = dir.player(s);
    p.money = std::min(std::floor(p.money), 500000.0f);
    p.plytime = 1000;
    dir.set_player(s, p);
  }
}

std::vector<float> balances(const GameDir& dir, int nodes) {
  std::vector<float> m(static_cast<std::size_t>(nodes) + 1, 0.0f);
  for (int s = 1; s <= nodes; ++s) m[static_cast<std::size_t>(s)] = dir.player(s).money;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const options o = read_options(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  GameDir dir({"--delete-days", "999"});
  for (int s = 1; s <= o.nodes; ++s) dir.add_player(s, caller_of(s), starting_record(s));
  ledger book;
  figures fig;
  std::vector<std::unique_ptr<node_player>> owned;
  std::vector<node_player*> players;
  for (int s = 1; s <= o.nodes; ++s) {
    owned.push_back(std::make_unique<node_player>(dir, o, s, book, fig));
    players.push_back(owned.back().get());
  }
  const auto start = std::chrono::steady_clock::now();
  long maint_runs = 0;
  long maint_failures = 0;
  std::vector<float> before;
  {
    maintenance m(dir);
    play_phase(players, o.visits, &node_player::random_visit);
    maint_runs += m.runs;
    maint_failures += m.failures;
  }
  whole_dollars(dir, o.nodes);
  before = balances(dir, o.nodes);
  {
    maintenance m(dir);
    play_phase(players, o.visits, &node_player::wire_visit);
    maint_runs += m.runs;
    maint_failures += m.failures;
  }
  check_files(dir, o.nodes);
  long excused = 0;
  const long lost_messages = book.lost(dir, excused);
  const long lost_wires = wire_books(before, balances(dir, o.nodes)).wrong();
  check_no_lock(dir);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long deeds = fig.spies + fig.sabotages + fig.broadcasts + fig.wires;
  std::printf(
      "nodes %d, visits %ld, actions %ld, cross-player changes %ld (spying %ld, sabotage %ld, "
      "God's broadcasts %ld, wires %ld), kills %ld (inside a wire %ld), pbmaint runs %ld, waits "
      "for disk access %ld, seconds %.1f\n",
      o.nodes, fig.visits.load(), fig.actions.load(), deeds, fig.spies.load(),
      fig.sabotages.load(), fig.broadcasts.load(), fig.wires.load(), fig.kills.load(),
      fig.wire_kills.load(), maint_runs, fig.waits.load(), seconds);
  std::printf("lost: %ld (messages %ld, balances wrong %ld), excused (a killed login, a lost church) %ld, "
              "corrupt: %d, bad ends: %ld, pbmaint failures %ld\n",
              lost_messages + lost_wires, lost_messages, lost_wires, excused, problems,
              fig.bad_ends.load(), maint_failures);
  const bool ok = lost_messages == 0 && lost_wires == 0 && problems == 0 && fig.bad_ends == 0 &&
                  maint_failures == 0;
  return ok ? 0 : 1;
}
