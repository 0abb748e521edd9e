// pbmaint: the deletion of players away too long, the fresh day of the
// others, its check of the data files, and runs beside other runs, doors
// ending visits and money wired meanwhile.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/e2e/harness.h"

extern char** environ;

namespace e2e {
namespace {

using platform::Access;
using platform::OpenResult;
using platform::SharedFile;
using platform::Sharing;
using Clock = std::chrono::steady_clock;

const std::string kProgress =
    "Deleting inactive players...\n\rPerforming maintenance on active players...\n\r";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One pbmaint process in a game directory, with PEWBR_FAST=1; its standard
// output and error go to files beside the directory.
class Maint {
 public:
  explicit Maint(const GameDir& dir, const std::vector<std::string>& args = {});
  ~Maint();
  Maint(const Maint&) = delete;
  Maint& operator=(const Maint&) = delete;

  // Reaps the process if it has ended; never waits.
  bool ended();
  Result finish();
  std::string output() const { return slurp(out_path_); }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_path_;
  std::string err_path_;
};

int decode_status(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

// The child only calls async-signal-safe functions: the test may run threads.
Maint::Maint(const GameDir& dir, const std::vector<std::string>& args) {
  static std::atomic<int> serial{0};
  const std::string base = dir.path() + ".maint" + std::to_string(++serial);
  out_path_ = base + ".out";
  err_path_ = base + ".err";
  std::vector<std::string> env{"PEWBR_FAST=1"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "PEWBR_FAST=", 11) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bin = PBMAINT_BIN;
  std::vector<std::string> arg_text(args);
  std::vector<char*> argv{bin.data()};
  for (auto& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in);
  close(out);
  close(err);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

Maint::~Maint() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

bool Maint::ended() {
  if (pid_ < 0) return true;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
  status_ = decode_status(st);
  pid_ = -1;
  return true;
}

Result Maint::finish() {
  if (pid_ > 0) {
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    status_ = decode_status(st);
    pid_ = -1;
  }
  return Result{output(), slurp(err_path_), status_};
}

Result run_maint(const GameDir& dir, const std::vector<std::string>& args = {}) {
  return Maint(dir, args).finish();
}

// Several runs in one test are several days' runs.
const std::vector<std::string> kForce{"--force"};

void expect_clean_run(const Result& r) {
  EXPECT_EQ(r.screen, kProgress);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.status, 0);
}

// A player with every field set, so that a change to any of them shows.
common::player seasoned(const std::string& handle) {
  common::player p;
  p.name.set("never read by the game");
  p.handle.set(handle);
  p.churchnam.set("First Church of the Open Plate");
  p.street = 7;
  p.plytime = 412;
  p.inv = 3;
  p.church = 7;
  p.congsize = 40;
  p.checks = 2;
  p.radtime = 5;
  p.tvtime = 6;
  p.wardrobe = 4;
  p.inventory = 9;
  p.scandal = 1;
  p.choir = 8;
  p.handouts = {1500, 1, 1, 1};
  p.money = 1234.5f;
  p.rightlvl = 250;
  p.svcfact = 11;
  p.drunk = 2;
  return p;
}

common::player after_new_day(common::player p) {
  p.plytime = 1000;
  p.drunk = 0;
  return p;
}

void set_days_away(const GameDir& dir, int slot, int days) {
  auto d = dir.days();
  d.days_since[slot] = static_cast<int16_t>(days);
  dir.set_days(d);
}

TEST(NewDay, FillsTimeSobersAndBringsValuesWithinBounds) {
  struct day {
    const char* what;
    int16_t plytime, drunk, rightlvl, church, congsize, choir;
    int16_t rightlvl_after, congsize_after;
  };
  const day cases[] = {
      {"righteousness above the top", 412, 2, 1500, 7, 40, 8, 1000, 40},
      {"righteousness below the bottom", 412, 2, -2000, 7, 40, 8, -1000, 40},
      {"righteousness within", 412, 2, 999, 7, 40, 8, 999, 40},
      {"more people than seats", 412, 2, 250, 5, 60, 3, 250, 47},
      {"one more than seats", 412, 2, 250, 5, 48, 3, 250, 47},
      {"church exactly full", 412, 2, 250, 5, 47, 3, 250, 47},
      {"out of time and drunk", -30, 4, 250, 7, 40, 8, 250, 40},
      {"choir fills more than the seats", 412, 2, 250, 1, 5, 12, 250, 0},
      {"choir but no church", 412, 2, 250, 0, 0, 2, 250, 0},
  };
  GameDir dir;
  std::vector<common::player> want;
  int slot = 1;
  for (const day& d : cases) {
    common::player p = seasoned(d.what);
    p.plytime = d.plytime;
    p.drunk = d.drunk;
    p.rightlvl = d.rightlvl;
    p.church = d.church;
    p.congsize = d.congsize;
    p.choir = d.choir;
    dir.add_player(slot++, d.what, p);
    p = after_new_day(p);
    p.rightlvl = d.rightlvl_after;
    p.congsize = d.congsize_after;
    want.push_back(p);
  }
  expect_clean_run(run_maint(dir));
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(dir.player(static_cast<int>(i) + 1), want[i]) << cases[i].what;
}

TEST(Deletion, PlayerAwayPastTheLimitLosesSlotNameAndMessages) {
  GameDir dir;  // deletes after 14 days
  dir.add_player(3, "Gone Gary", seasoned("Gary"));
  dir.add_player(4, "Stays Sam", seasoned("Sam"));
  set_days_away(dir, 3, 14);
  set_days_away(dir, 4, 13);
  // Bytes behind the name's end must survive the deletion.
  auto table = dir.names();
  table[3].bytes[30] = 'z';
  const auto table_bytes = common::encode_names(table);
  dir.write_bytes("pbusr.dat", {table_bytes.begin(), table_bytes.end()});
  dir.post(2, 3, "for gary");
  dir.post(3, 4, "for sam");
  dir.post(5, 3, "for gary again");
  const auto texts = dir.read_bytes("msg.dat");

  expect_clean_run(run_maint(dir));

  EXPECT_EQ(dir.player(3), common::blank_player());
  common::name_entry freed = table[3];
  freed.bytes[0] = '\0';
  EXPECT_EQ(dir.names()[3], freed);
  EXPECT_EQ(dir.days().days_since[3], 0);
  EXPECT_EQ(dir.player(4), after_new_day(seasoned("Sam")));
  EXPECT_EQ(dir.names()[4], table[4]);
  EXPECT_EQ(dir.days().days_since[4], 14);
  const auto waiting = dir.recipients();
  EXPECT_EQ(waiting[2], 0);
  EXPECT_EQ(waiting[5], 0);
  EXPECT_EQ(waiting[3], 4);
  EXPECT_EQ(dir.read_bytes("msg.dat"), texts);
}

TEST(Deletion, TheRunThatPassesTheLimitDeletes) {
  for (int limit : {1, 14, 30}) {
    GameDir dir({"--delete-days", std::to_string(limit)});
    dir.add_player(1, "At the limit", seasoned("one"));
    dir.add_player(2, "Below it", seasoned("two"));
    set_days_away(dir, 1, limit);
    set_days_away(dir, 2, limit - 1);
    expect_clean_run(run_maint(dir));
    EXPECT_TRUE(dir.names()[1].empty()) << limit;
    EXPECT_EQ(dir.days().days_since[1], 0) << limit;
    EXPECT_FALSE(dir.names()[2].empty()) << limit;
    EXPECT_EQ(dir.days().days_since[2], limit) << limit;
  }
}

TEST(Deletion, FreeSlotsAreNeitherAgedNorGivenANewDay) {
  GameDir dir;
  common::player left_over = seasoned("left over");
  left_over.plytime = -30;
  dir.add_player(2, "Player", seasoned("player"));
  dir.set_player(0, left_over);
  dir.set_player(9, left_over);
  dir.set_player(10, left_over);
  set_days_away(dir, 0, 3);
  set_days_away(dir, 9, 7);
  set_days_away(dir, 10, 15);
  expect_clean_run(run_maint(dir));
  EXPECT_EQ(dir.days().days_since[0], 3);
  EXPECT_EQ(dir.days().days_since[9], 7);
  EXPECT_EQ(dir.days().days_since[2], 1);
  EXPECT_EQ(dir.player(0), left_over);
  EXPECT_EQ(dir.player(9), left_over);
  // The limit is tested for free slots too: one above it is cleared.
  EXPECT_EQ(dir.days().days_since[10], 0);
  EXPECT_EQ(dir.player(10), common::blank_player());
}

TEST(Deletion, TwoRunsAgeTwice) {
  GameDir dir;
  dir.add_player(1, "Daily", seasoned("daily"));
  dir.add_player(2, "Nearly gone", seasoned("nearly"));
  set_days_away(dir, 2, 13);
  expect_clean_run(run_maint(dir));
  EXPECT_EQ(dir.days().days_since[1], 1);
  EXPECT_EQ(dir.days().days_since[2], 14);
  expect_clean_run(run_maint(dir, kForce));
  EXPECT_EQ(dir.days().days_since[1], 2);
  EXPECT_EQ(dir.days().days_since[2], 0);
  EXPECT_TRUE(dir.names()[2].empty());
}

TEST(DataFiles, MissingOrWrongSizedFileStopsTheRunBeforeAnyWrite) {
  struct damage {
    const char* how;
    int size_change;  // 0: the file is removed
  };
  const damage damages[] = {{"is missing in the working directory", 0},
                            {"has the wrong size; if this is the game directory, restore", -1},
                            {"has the wrong size; if this is the game directory, restore", 1}};
  for (const char* name : {"pewbr.dat", "pbusr.dat", "msgwaits.dat", "pewbr.daz"}) {
    for (const damage& d : damages) {
      GameDir dir;
      dir.add_player(1, "Away", seasoned("away"));
      set_days_away(dir, 1, 20);
      if (d.size_change == 0)
        std::filesystem::remove(dir.file(name));
      else
        std::filesystem::resize_file(dir.file(name), dir.read_bytes(name).size() + d.size_change);
      const auto before = dir.snapshot();
      const Result r = run_maint(dir);
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_EQ(r.screen, "") << name;
      EXPECT_EQ(r.errors.rfind(std::string("pbmaint: data file ") + name, 0), 0u) << r.errors;
      EXPECT_NE(r.errors.find(d.how), std::string::npos) << r.errors;
      EXPECT_NE(r.errors.find("(" + std::filesystem::canonical(dir.path()).string() + ")"),
                std::string::npos)
          << r.errors;
      EXPECT_NE(r.errors.find("; otherwise run pbmaint in the game directory\n"), std::string::npos)
          << r.errors;
      EXPECT_EQ(dir.snapshot(), before) << name;
    }
  }
}

TEST(DataFiles, FilesTheRunDoesNotUseMayBeMissing) {
  GameDir dir;
  dir.add_player(1, "Player", seasoned("player"));
  for (const char* name : {"msg.dat", "pewbr.dpi", "graph.dat"})
    std::filesystem::remove(dir.file(name));
  expect_clean_run(run_maint(dir));
  EXPECT_EQ(dir.days().days_since[1], 1);
}

// Opens `name` in `dir` as a door would, retrying while others hold it.
SharedFile open_alone(const GameDir& dir, const char* name) {
  SharedFile f;
  while (f.open(dir.file(name), Access::read_write, Sharing::deny_read_write) != OpenResult::ok)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return f;
}

// Waits until the run is past its check of the files and has begun.
void wait_until_started(Maint& maint) {
  while (maint.output().empty() && !maint.ended())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(DataFiles, FileRemovedWhileTheRunWaitsStopsIt) {
  GameDir dir;
  dir.add_player(1, "Player", seasoned("player"));
  SharedFile day_file = open_alone(dir, "pewbr.daz");
  Maint maint(dir);
  wait_until_started(maint);  // and now waits for the day file
  std::filesystem::remove(dir.file("pbusr.dat"));
  const auto before = dir.snapshot();
  day_file.close();
  const Result r = maint.finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, "Deleting inactive players...\n\r");
  EXPECT_NE(r.errors.find("pbusr.dat is missing in the working directory"), std::string::npos) << r.errors;
  EXPECT_EQ(dir.snapshot(), before);
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TEST(RunDay, ASecondRunOnTheSameDayIsRefusedUnlessForced) {
  GameDir dir;
  dir.add_player(1, "Daily", seasoned("daily"));
  expect_clean_run(run_maint(dir));
  EXPECT_EQ(slurp(dir.file("pbmaint.day")), today() + "\n");
  const auto after_first = dir.snapshot();

  const Result again = run_maint(dir);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.screen, "pbmaint: the maintenance already ran today (" + today() +
                              "); use --force to run it again.\n");
  EXPECT_EQ(again.errors, "");
  EXPECT_EQ(dir.snapshot(), after_first);

  expect_clean_run(run_maint(dir, kForce));
  EXPECT_EQ(dir.days().days_since[1], 2);
}

// Another day's date, or a file damaged or emptied, lets the run go ahead
// and records today.
TEST(RunDay, AnyOtherContentIsAnotherDay) {
  for (const std::string& content :
       {std::string("2001-02-03\n"), std::string(""), today(), today() + "\nx",
        std::string("garbage")}) {
    GameDir dir;
    dir.add_player(1, "Daily", seasoned("daily"));
    std::ofstream(dir.file("pbmaint.day"), std::ios::binary) << content;
    expect_clean_run(run_maint(dir));
    EXPECT_EQ(dir.days().days_since[1], 1) << content;
    EXPECT_EQ(slurp(dir.file("pbmaint.day")), today() + "\n") << content;
  }
}

// Two runs started on one day: the one that waited finds the day's run made.
TEST(RunDay, TwoRunsAtOnceOnOneDayAgeOnce) {
  GameDir dir;
  dir.add_player(1, "Daily", seasoned("daily"));
  std::optional<Maint> first;
  std::optional<Maint> second;
  {
    // The day file held by a door: both runs are past their first look
    // at the date before either ages anybody.
    SharedFile day_file = open_alone(dir, "pewbr.daz");
    first.emplace(dir);
    second.emplace(dir);
    wait_until_started(*first);
    wait_until_started(*second);
  }
  const Result a = first->finish();
  const Result b = second->finish();
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(count(a.screen + b.screen, "Performing maintenance"), 1) << a.screen << b.screen;
  EXPECT_EQ(count(a.screen + b.screen, "already ran today"), 1) << a.screen << b.screen;
  EXPECT_EQ(dir.days().days_since[1], 1);
}

// The day pbmaint takes for today, as PEWBR_TODAY sets it for the runs this
// test starts; unset again at the end of the scope.
struct Today {
  explicit Today(const std::string& day) { setenv("PEWBR_TODAY", day.c_str(), 1); }
  ~Today() { unsetenv("PEWBR_TODAY"); }
  Today(const Today&) = delete;
  Today& operator=(const Today&) = delete;
};

// A clock set back, to the year 2000, or forward and back again never gives
// a day a second run: only a day after the last run's goes ahead, a clock
// behind it is the sysop's to see (status 1, both dates), and --force runs
// on any clock.
TEST(RunDay, OnlyADayAfterTheLastRunsAndAClockBehindItIsRefused) {
  GameDir dir;
  dir.add_player(1, "Daily", seasoned("daily"));
  struct step {
    const char* today;
    bool force;
    int status;
    int days_away;       // the player's counter afterwards
    const char* record;  // pbmaint.day afterwards
  };
  const step steps[] = {
      {"2026-03-10", false, 0, 1, "2026-03-10"}, {"2026-03-09", false, 1, 1, "2026-03-10"},
      {"2000-01-01", false, 1, 1, "2026-03-10"}, {"2026-03-10", false, 0, 1, "2026-03-10"},
      {"2026-04-01", false, 0, 2, "2026-04-01"}, {"2026-03-11", false, 1, 2, "2026-04-01"},
      {"2026-03-11", true, 0, 3, "2026-03-11"},  {"2026-03-12", false, 0, 4, "2026-03-12"},
  };
  for (const step& s : steps) {
    Today today(s.today);
    const auto before = dir.snapshot();
    const Result r = run_maint(dir, s.force ? kForce : std::vector<std::string>{});
    EXPECT_EQ(r.status, s.status) << s.today << r.errors;
    EXPECT_EQ(dir.days().days_since[1], s.days_away) << s.today;
    EXPECT_EQ(slurp(dir.file("pbmaint.day")), std::string(s.record) + "\n") << s.today;
    if (s.status == 1) {
      EXPECT_EQ(r.screen, "") << s.today;
      EXPECT_NE(r.errors.find(std::string("today is ") + s.today), std::string::npos) << r.errors;
      EXPECT_NE(r.errors.find(std::string("last run, ") + s.record), std::string::npos)
          << r.errors;
      EXPECT_EQ(dir.snapshot(), before) << s.today;
    }
  }
}

// A day file the run cannot write (a FIFO, a directory, a link planted in
// its place) stops the run before anything changes, with status 1.
TEST(RunDay, ADayThatCannotBeRecordedChangesNothing) {
  const std::pair<const char*, std::function<void(const std::string&)>> plants[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0664), 0); }},
      {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a link", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }},
  };
  for (const auto& [what, plant] : plants) {
    GameDir dir;
    dir.add_player(1, "Away", seasoned("away"));
    set_days_away(dir, 1, 20);
    plant(dir.file("pbmaint.day"));
    const auto before = dir.snapshot();
    const Result r = run_maint(dir);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_NE(r.errors.find("pbmaint.day"), std::string::npos) << what << r.errors;
    EXPECT_EQ(dir.snapshot(), before) << what;
  }
}

// A data file linked to a file elsewhere is refused, never followed: the
// run stops with status 1 and the linked file keeps every byte.
TEST(DataFiles, ALinkedDataFileIsRefusedAndItsTargetUntouched) {
  for (const char* name : {"pewbr.daz", "pewbr.dat", "pbusr.dat", "msgwaits.dat"}) {
    GameDir dir;
    dir.add_player(1, "Away", seasoned("away"));
    set_days_away(dir, 1, 20);
    const std::string target = dir.path() + ".target";
    std::filesystem::copy_file(dir.file(name), target);
    chmod(target.c_str(), 0600);
    std::filesystem::remove(dir.file(name));
    std::filesystem::create_symlink(target, dir.file(name));
    const std::string target_before = slurp(target);
    const Result r = run_maint(dir, kForce);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.errors.find(name), std::string::npos) << r.errors;
    EXPECT_EQ(slurp(target), target_before) << name;
    std::filesystem::remove(target);
  }
}

TEST(Arguments, HelpShowsTheUsageAndChangesNothing) {
  GameDir dir;
  dir.add_player(1, "Away", seasoned("away"));
  set_days_away(dir, 1, 20);
  const auto before = dir.snapshot();
  const Result r = run_maint(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen.rfind("usage: pbmaint [--force] [--quiet]\n", 0), 0u) << r.screen;
  EXPECT_NE(r.screen.find("--force"), std::string::npos);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(dir.snapshot(), before);
  EXPECT_FALSE(std::filesystem::exists(dir.file("pbmaint.day")));
}

TEST(Arguments, UnknownArgumentsAreRefusedWithTheUsage) {
  GameDir dir;
  dir.add_player(1, "Away", seasoned("away"));
  set_days_away(dir, 1, 20);
  const auto before = dir.snapshot();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"help"}, {"-f"}, {"--force", "--force"},
        {"--help", "x"}, {""}}) {
    const Result r = run_maint(dir, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.screen, "") << args[0];
    EXPECT_EQ(r.errors.rfind("usage: pbmaint [--force] [--quiet]\n", 0), 0u) << r.errors;
  }
  EXPECT_EQ(dir.snapshot(), before);
  EXPECT_FALSE(std::filesystem::exists(dir.file("pbmaint.day")));
}

// --quiet is for cron: a run, and the refusal of a second one, print
// nothing at all; a problem still goes to standard error with its status.
TEST(Arguments, QuietPrintsOnlyProblems) {
  GameDir dir;
  dir.add_player(1, "Stays", seasoned("stays"));
  const Result run = run_maint(dir, {"--quiet"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, "");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(dir.days().days_since[1], 1);

  const auto after_run = dir.snapshot();
  const Result again = run_maint(dir, {"--quiet"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.screen, "");
  EXPECT_EQ(again.errors, "");
  EXPECT_EQ(dir.snapshot(), after_run);

  const Result forced = run_maint(dir, {"--force", "--quiet"});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.screen + forced.errors, "");
  EXPECT_EQ(dir.days().days_since[1], 2);

  std::filesystem::remove(dir.file("pbusr.dat"));
  const Result broken = run_maint(dir, {"--quiet"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.screen, "");
  EXPECT_EQ(broken.errors.rfind("pbmaint: data file pbusr.dat is missing", 0), 0u) << broken.errors;
}

// Ends a visit as the door does: the day file alone for one read-modify-write
// of the caller's counter. False while another program holds the file.
bool try_reset_days_away(const GameDir& dir, int slot) {
  SharedFile f;
  if (f.open(dir.file("pewbr.daz"), Access::read_write, Sharing::deny_read_write) != OpenResult::ok)
    return false;
  std::array<uint8_t, common::kLastonSize> bytes{};
  EXPECT_TRUE(f.read_at(0, bytes));
  auto days = common::decode_laston(bytes);
  days.days_since[slot] = 0;
  EXPECT_TRUE(f.write_at(0, common::encode_laston(days)));
  return true;
}

// Wires one dollar to `slot` as a door changes another player's record: the
// player file alone, the slot locked, one read-modify-write.
void wire_dollar(const GameDir& dir, int slot) {
  SharedFile f = open_alone(dir, "pewbr.dat");
  const uint64_t at = static_cast<uint64_t>(slot) * common::kPlayerSize;
  ASSERT_TRUE(f.lock(at, common::kPlayerSize));
  common::player_bytes bytes{};
  ASSERT_TRUE(f.read_at(at, bytes));
  common::player p = common::decode_player(bytes);
  p.money += 1.0f;
  ASSERT_TRUE(f.write_at(at, common::encode_player(p)));
}

TEST(Concurrency, TwoRunsAtOnceAgeEveryPlayerTwice) {
  for (int round = 0; round < 3; ++round) {
    GameDir dir;
    for (int slot = 1; slot <= 4; ++slot)
      dir.add_player(slot, "Player " + std::to_string(slot), seasoned("p"));
    dir.add_player(5, "Gone", seasoned("gone"));
    set_days_away(dir, 5, 14);
    std::optional<Maint> first;
    std::optional<Maint> second;
    {
      // A door holding the player file stalls a run at its deletion, so
      // that both runs are surely under way at once.
      SharedFile player_file = open_alone(dir, "pewbr.dat");
      first.emplace(dir, kForce);
      second.emplace(dir, kForce);
      wait_until_started(*first);
      wait_until_started(*second);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    expect_clean_run(first->finish());
    expect_clean_run(second->finish());
    const auto days = dir.days();
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(days.days_since[slot], 2) << round;
    // Deleted by the run that came first; a free slot the other leaves be.
    EXPECT_EQ(days.days_since[5], 0) << round;
    EXPECT_TRUE(dir.names()[5].empty()) << round;
    EXPECT_EQ(dir.player(5), common::blank_player()) << round;
  }
}

TEST(Concurrency, VisitEndingDuringTheDeletionPassKeepsItsReset) {
  GameDir dir;
  dir.add_player(2, "Gone", seasoned("gone"));
  dir.add_player(5, "Back", seasoned("back"));
  set_days_away(dir, 2, 14);
  set_days_away(dir, 5, 5);
  bool reset = false;
  {
    // A door holding the player file stalls the run at its deletion.
    SharedFile player_file = open_alone(dir, "pewbr.dat");
    Maint maint(dir);
    wait_until_started(maint);
    // Time for the run to read the day file; the result holds at any timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reset = try_reset_days_away(dir, 5);
    player_file.close();
    while (!reset) reset = try_reset_days_away(dir, 5);
    expect_clean_run(maint.finish());
  }
  // 0 when the reset waited for the run's write, 1 when it came before the
  // run's read; never the 6 of a reset lost in between.
  EXPECT_LE(dir.days().days_since[5], 1);
  EXPECT_TRUE(dir.names()[2].empty());
}

// A door registering a newcomer holds the player file, then takes the name
// table, as a posting takes the message table: the run, holding its files
// for the whole day, must take them in the same order, or each would wait
// for the other for ever.
TEST(Concurrency, ADoorHoldingThePlayerFileCanStillTakeTheOtherTables) {
  GameDir dir;
  dir.add_player(1, "Away", seasoned("away"));
  set_days_away(dir, 1, 20);
  std::optional<Maint> maint;
  {
    SharedFile players = open_alone(dir, "pewbr.dat");
    maint.emplace(dir);
    wait_until_started(*maint);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const char* table : {"pbusr.dat", "msgwaits.dat"}) {
      SharedFile f;
      const auto deadline = Clock::now() + std::chrono::seconds(2);
      OpenResult r = OpenResult::conflict;
      while (r == OpenResult::conflict && Clock::now() < deadline)
        r = f.open(dir.file(table), Access::read_write, Sharing::deny_read_write);
      EXPECT_EQ(r, OpenResult::ok) << table << " is held by the run while it waits";
    }
  }
  expect_clean_run(maint->finish());
  EXPECT_TRUE(dir.names()[1].empty());
}

TEST(Concurrency, MoneyWiredDuringRunsIsKept) {
  GameDir dir({"--delete-days", "999"});
  constexpr int kPlayers = 3;
  for (int slot = 1; slot <= kPlayers; ++slot) {
    common::player p = seasoned("p");
    p.money = 0.0f;
    dir.add_player(slot, "Player " + std::to_string(slot), p);
  }
  constexpr int kRuns = 30;
  std::array<int, kPlayers + 1> wired{};
  for (int run = 0; run < kRuns; ++run) {
    Maint maint(dir, kForce);
    int slot = 1;
    do {
      wire_dollar(dir, slot);
      ++wired[slot];
      slot = slot % kPlayers + 1;
    } while (!maint.ended());
    expect_clean_run(maint.finish());
  }
  for (int slot = 1; slot <= kPlayers; ++slot) {
    EXPECT_EQ(dir.player(slot).money, static_cast<float>(wired[slot])) << slot;
    EXPECT_EQ(dir.player(slot).plytime, 1000) << slot;
    EXPECT_EQ(dir.days().days_since[slot], kRuns) << slot;
  }
}

struct visit {
  Clock::time_point start;
  Clock::time_point farewell;  // seen after the door reset the counter
  bool finished;
};

// Visits by one player, quitting at once, until `stop`.
std::vector<visit> keep_visiting(const GameDir& dir, const std::string& node,
                                 const std::atomic<bool>& stop) {
  std::vector<visit> visits;
  while (!stop) {
    visit v{Clock::now(), {}, false};
    Door door(dir, {"/D" + node});
    door.type(kToMenu + "Qy");
    const bool farewell = door.wait_for("Press a key to return to the BBS...");
    v.farewell = Clock::now();
    door.type("x");
    v.finished = farewell && door.finish().status == 0;
    visits.push_back(v);
  }
  return visits;
}

struct interval {
  Clock::time_point start;
  Clock::time_point end;
};

TEST(Concurrency, RunsBesidePlayingDoorsAndWiredMoneyLoseNothing) {
  GameDir dir({"--delete-days", "999"});
  const int players[] = {1, 2, 3};
  constexpr int kIdle = 4;
  std::vector<std::string> nodes;
  for (int slot : players) {
    const std::string name = "Caller " + std::to_string(slot);
    dir.add_player(slot, name, seasoned(name));
    nodes.push_back(dir.node(slot, name));
  }
  dir.add_player(kIdle, "Idle", seasoned("idle"));
  const float money = seasoned("").money;
  // Every run deletes one sleeper, so deletions meet the doors too.
  constexpr int kRuns = 15;
  constexpr int kFirstSleeper = 5;
  for (int k = 0; k < kRuns; ++k) {
    const int slot = kFirstSleeper + k;
    dir.add_player(slot, "Sleeper " + std::to_string(slot), seasoned("sleeper"));
    set_days_away(dir, slot, 999 - k);
    dir.post(100 + slot, slot, "for a sleeper");
  }

  std::atomic<bool> stop{false};
  std::vector<std::vector<visit>> visits(std::size(players));
  std::vector<std::thread> doors;
  for (std::size_t i = 0; i < std::size(players); ++i)
    doors.emplace_back([&, i] { visits[i] = keep_visiting(dir, nodes[i], stop); });

  std::vector<interval> runs;
  int wired_to_player = 0;
  int wired_to_idle = 0;
  for (int run = 0; run < kRuns; ++run) {
    interval s{Clock::now(), {}};
    Maint maint(dir, kForce);
    do {
      wire_dollar(dir, players[0]);
      ++wired_to_player;
      wire_dollar(dir, kIdle);
      ++wired_to_idle;
      // Leaves the doors room: their player-file opens give up after a while.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (!maint.ended());
    s.end = Clock::now();
    expect_clean_run(maint.finish());
    runs.push_back(s);
  }
  stop = true;
  for (auto& t : doors) t.join();

  EXPECT_EQ(dir.player(players[0]).money, money + static_cast<float>(wired_to_player));
  EXPECT_EQ(dir.player(kIdle).money, money + static_cast<float>(wired_to_idle));
  EXPECT_EQ(dir.days().days_since[kIdle], kRuns);
  for (int slot = kFirstSleeper; slot < kFirstSleeper + kRuns; ++slot) {
    EXPECT_TRUE(dir.names()[slot].empty()) << slot;
    EXPECT_EQ(dir.player(slot), common::blank_player()) << slot;
    EXPECT_EQ(dir.recipients()[100 + slot], 0) << slot;
  }
  for (const auto& file : common::kDataFiles)
    EXPECT_EQ(common::check_file(dir.path(), file), common::file_state::ok) << file.name;
  // The counter counts the runs after the last reset: at least those begun
  // after the last visit's farewell, at most those ended after it began. A
  // visit that began after the last run therefore leaves 0.
  for (std::size_t i = 0; i < std::size(players); ++i) {
    ASSERT_FALSE(visits[i].empty());
    for (const visit& v : visits[i]) EXPECT_TRUE(v.finished) << players[i];
    const visit& last = visits[i].back();
    int least = 0;
    int most = 0;
    for (const interval& s : runs) {
      least += s.start > last.farewell;
      most += s.end > last.start;
    }
    const int days = dir.days().days_since[players[i]];
    EXPECT_GE(days, least) << players[i];
    EXPECT_LE(days, most) << players[i];
  }
}

}  // namespace
}  // namespace e2e
