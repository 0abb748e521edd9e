// The real programs timed from outside, as a BBS and a sysop run them:
//   - a whole scripted visit of the door (login, 100 commands across the
//     town, the whorehouse and its restroom, the church and its service, the
//     day's end) with PEWBR_FAST=1:
//     wall time, CPU time and peak memory of the door process;
//   - the door's start-up, from starting the process to the first byte of
//     the intro on the caller's line;
//   - pbmaint on a game of 24 players.
// Each figure is the median of many runs, printed with its target.
//
//   build/bin/door_bench [runs]
//   build/bin/door_bench --show-visit   (the caller's screen of one visit)

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fresh_game.h"
#include "common/files.h"
#include "common/records.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

// A full game: 24 players, the caller "Bob" in slot 1 with a church of 10
// streets and the money to use it.
class Game {
 public:
  Game() : dir_(fresh_.dir()) {
    common::name_table names{};
    auto players = read(common::kPlayerFile.name);
    for (int slot = common::kFirstSlot; slot <= common::kLastSlot; ++slot) {
      names[slot].set(slot == 1 ? "Bob" : "Caller " + std::to_string(slot));
      common::player p = common::blank_player();
      p.handle.set(slot == 1 ? "Brother Bob" : "Reverend " + std::to_string(slot));
      p.churchnam.set("First Church of the Bench");
      p.street = 10;
      p.church = static_cast<int16_t>(slot % 10 + 1);
      p.congsize = static_cast<int16_t>(p.church * 5);
      p.choir = 3;
      if (slot == 1) {
        p.church = 10;
        p.congsize = 60;
        p.choir = 10;
      }
      p.money = 500000.0f;
      p.rightlvl = static_cast<int16_t>(slot * 40 - 500);
      const auto bytes = common::encode_player(p);
      std::copy(bytes.begin(), bytes.end(), players.begin() + slot * common::kPlayerSize);
    }
    write(common::kPlayerFile.name, players);
    const auto table = common::encode_names(names);
    write(common::kNameFile.name, std::vector<uint8_t>(table.begin(), table.end()));
    std::ofstream(dir_ / "DOOR32.SYS", std::ios::binary)
        << "0\r\n0\r\n38400\r\nBench BBS\r\n7\r\nBob\r\nBob\r\n20\r\n60\r\n1\r\n1\r\n";
    for (const auto& f : common::kDataFiles) before_[f.name] = read(f.name);
  }
  const fs::path& dir() const { return dir_; }
  // Puts every data file back as it was before the first run.
  void restore() const {
    for (const auto& [name, bytes] : before_) write(name, bytes);
  }

 private:
  std::vector<uint8_t> read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  bench::fresh_game fresh_;
  const fs::path& dir_;
  std::map<std::string, std::vector<uint8_t>> before_;
};

struct run_result {
  double wall_ms;
  double first_byte_ms;
  double cpu_ms;
  long maxrss_kib;
  int status;
  std::string screen;
};

double ms_between(clk::time_point a, clk::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double cpu_ms(const rusage& ru) {
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(ru.ru_utime) + ms(ru.ru_stime);
}

// Starts `program` in `dir` with `keys` on its standard input and reads its
// standard output to the end.
run_result run(const std::string& program, const std::vector<std::string>& args,
               const fs::path& dir, const std::string& keys) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env{const_cast<char*>("PEWBR_FAST=1"), const_cast<char*>("PEWBR_SEED=7")};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("PEWBR_", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);

  // fork, not vfork or posix_spawn: a child's ru_maxrss also counts the
  // memory it had before exec, which under vfork is all of ours.
  run_result r{};
  const auto start = clk::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The caller types everything at once and hangs up: the door reads every
  // key he typed before it sees the hang-up.
  if (write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("keys not sent");
  close(in[1]);
  bool first = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    if (first) r.first_byte_ms = ms_between(start, clk::now());
    first = false;
    r.screen.append(buf, static_cast<size_t>(n));
  }
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  r.wall_ms = ms_between(start, clk::now());
  close(out[0]);
  r.cpu_ms = cpu_ms(ru);
  r.maxrss_kib = ru.ru_maxrss;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// A caller who hangs up at the intro: the first byte only.
double first_byte_ms(const std::string& program, const fs::path& dir) {
  return run(program, {"/D."}, dir, "").first_byte_ms;
}

int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// The visit: the intro and notices, then 100 commands, each a menu key with
// what its screen asks for.
struct visit_script {
  std::string keys;
  int commands = 0;
};

visit_script make_visit() {
  visit_script v;
  v.keys = "xxx";  // intro, notices, messages
  auto add = [&](const std::string& keys) {
    v.keys += keys;
    ++v.commands;
  };
  for (int round = 0; round < 8; ++round) {
    add("Bx");                                // own statistics
    add("Lxx");                               // scoreboard, two pages
    add("Dx");                                // pass out literature
    add("G3\rx");                             // spy on slot 3
    add(round % 2 == 0 ? "E1\rx" : "F1\rx");  // an hour of radio or TV
  }
  for (int round = 0; round < 5; ++round) {
    add("J");    // to church
    add("Ex");   // dust the pews
    add("Fzx");  // talk to the secretary
    add("Ax");   // recruit choir
    add("X");    // leave
  }
  for (int round = 0; round < 2; ++round) {
    add("I");      // to the whorehouse
    add("C9\rx");  // a drink at the bar
    add("D");      // to the restroom
    add("Fx");     // read the graffiti
    add("Hx");     // wash the hands
    add("Cx");     // pray to the toilet
    add("X");      // out of the restroom
    add("X");      // out of the whorehouse
  }
  add("J");
  add("Byx");  // hold the service: its picture, then the service menu
  const char* service[] = {"Cx", "Hx", "Ax", "Gx", "Hx", "Cx"};
  while (v.commands < 99) add(service[v.commands % 6]);
  add("Xxxxx");  // the offering ends the day
  return v;
}

template <class T>
T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class T>
T worst(const std::vector<T>& v) {
  return *std::max_element(v.begin(), v.end());
}

void line(const char* what, double value, const char* unit, const char* target, bool met) {
  std::printf("%-44s %10.3f %-4s  target %-10s %s\n", what, value, unit, target,
              met ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc > 1 ? argv[1] : "";
  const int runs = arg.empty() || arg == "--show-visit" ? 30 : std::max(1, std::atoi(argv[1]));
  const std::string pewbr = PEWBR_BIN;
  const std::string pbmaint = PBMAINT_BIN;
  Game game;
  const visit_script visit = make_visit();
  if (arg == "--show-visit") {
    const std::string screen = run(pewbr, {"/D."}, game.dir(), visit.keys).screen;
    std::fwrite(screen.data(), 1, screen.size(), stdout);
    return 0;
  }

  std::vector<double> wall, cpu;
  std::vector<long> rss;
  std::string screen;
  for (int i = 0; i < runs; ++i) {
    game.restore();
    const run_result r = run(pewbr, {"/D."}, game.dir(), visit.keys);
    if (r.status != 0) {
      std::fprintf(stderr, "door_bench: the visit ended with status %d\n", r.status);
      return 1;
    }
    wall.push_back(r.wall_ms);
    cpu.push_back(r.cpu_ms);
    rss.push_back(r.maxrss_kib);
    screen = r.screen;
  }
  int menus = 0;
  for (const char* prompt : {"Enter thy command >", "What'll it be? >", "Get the HELL outta here!",
                             "Your call, Reverend >", "Direct thy service>"})
    menus += count(screen, prompt);
  std::printf("Whole visit: %d commands typed, %d menu prompts seen, %zu bytes to the caller, "
              "day's end %s\n",
              visit.commands, menus, screen.size(),
              screen.find("Drive carefully") != std::string::npos ? "reached" : "NOT reached");
  line("visit wall time (median)", median(wall), "ms", "-", true);
  line("visit CPU time, user+system (median)", median(cpu), "ms", "< 10 ms", median(cpu) < 10);
  line("visit peak memory, ru_maxrss (worst)", worst(rss) / 1024.0, "MiB", "< 4 MiB",
       worst(rss) < 4096);
  std::printf("  (ru_maxrss counts what the child had before exec too: /bin/true started the "
              "same way shows %.3f MiB)\n",
              run("/bin/true", {}, game.dir(), "").maxrss_kib / 1024.0);

  std::vector<double> first;
  for (int i = 0; i < runs; ++i) first.push_back(first_byte_ms(pewbr, game.dir()));
  line("start-up to first byte (median)", median(first), "ms", "< 2 ms", median(first) < 2);
  line("start-up to first byte (fastest)", *std::min_element(first.begin(), first.end()), "ms",
       "-", true);

  game.restore();
  std::vector<double> maint_wall, maint_cpu;
  for (int i = 0; i < runs; ++i) {
    const run_result r = run(pbmaint, {"--force"}, game.dir(), "");
    if (r.status != 0) {
      std::fprintf(stderr, "door_bench: pbmaint ended with status %d\n", r.status);
      return 1;
    }
    maint_wall.push_back(r.wall_ms);
    maint_cpu.push_back(r.cpu_ms);
  }
  line("pbmaint, 24 players, wall (median)", median(maint_wall), "ms", "< 5 ms",
       median(maint_wall) < 5);
  line("pbmaint, 24 players, CPU (median)", median(maint_cpu), "ms", "-", true);
  return 0;
}
