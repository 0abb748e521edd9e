// pbmaint: the sysop's daily run in the game directory. Ages every player's
// days-away counter, deletes the players away longer than the game's limit
// and gives every remaining player a fresh day. Doors may be playing
// meanwhile: the four files are held from their read until the day, the date
// of the run included, is committed as one change through the journal.
//
//   pbmaint [--force] [--quiet]
//
// One run per day, and only on a day later than the last run's: a second
// run, or one on a clock behind the last run, is refused unless forced.
// With --quiet (for cron and timers) only problems are printed, on
// standard error.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/arguments.h"
#include "common/files.h"
#include "common/game_reset.h"
#include "common/records.h"
#include "maint/game_files.h"
#include "maint/run_day.h"
#include "platform/journal.h"

namespace {

using common::kDayFile;
using common::kNameFile;
using common::kPlayerFile;
using common::kRecipientFile;
using platform::Access;
using platform::SharedFile;
using platform::Sharing;

constexpr int16_t kDailyTime = 1000;
constexpr int16_t kMostRighteous = 1000;
constexpr int16_t kLeastRighteous = -1000;
constexpr int kSeatsPerStreet = 10;

// --quiet: nothing but problems, which go to standard error.
bool quiet = false;

void say(const char* line) {
  if (quiet) return;
  std::fputs(line, stdout);
  std::fflush(stdout);
}

// The four files of the day, each held from its read until the day's change
// is whole: the day file alone for writing (so a second run waits), every
// player record and the name table under region locks, the message table
// alone. They are taken in that order: a door holds the player file before
// the name table (a registration) or the message table (a posting), and the
// day file never with another, so these waits cannot close a circle.
struct held_game {
  SharedFile day_file;
  SharedFile players_file;
  SharedFile names_file;
  SharedFile recipients_file;
  std::array<platform::LockHolder, common::kSlots> deleted_slots;  // held against doors
};

// What the day reads and changes, in memory until it is committed whole.
struct game_state {
  common::lastonxxx daze;
  common::name_table names;
  std::array<common::player, common::kSlots> players;
  std::array<uint8_t, common::kMessages> who_to{};
};

uint64_t slot_offset(int pn) { return static_cast<uint64_t>(pn) * common::kPlayerSize; }

game_state read_game(held_game& held) {
  game_state g;
  std::array<uint8_t, common::kLastonSize> daze{};
  maint::read_exact(held.day_file, kDayFile, 0, daze);
  g.daze = common::decode_laston(daze);
  held.players_file = maint::open_file(kPlayerFile, Access::read_write, Sharing::deny_none);
  maint::lock_region(held.players_file, 0, static_cast<uint64_t>(kPlayerFile.size));
  for (int pn = 0; pn < common::kSlots; ++pn) {
    common::player_bytes bytes{};
    maint::read_exact(held.players_file, kPlayerFile, slot_offset(pn), bytes);
    g.players[pn] = common::decode_player(bytes);
  }
  held.names_file = maint::open_file(kNameFile, Access::read_write, Sharing::deny_none);
  maint::lock_region(held.names_file, 0, common::kNameTableSize);
  std::array<uint8_t, common::kNameTableSize> names{};
  maint::read_exact(held.names_file, kNameFile, 0, names);
  g.names = common::decode_names(names);
  held.recipients_file =
      maint::open_file(kRecipientFile, Access::read_write, Sharing::deny_read_write);
  maint::read_exact(held.recipients_file, kRecipientFile, 0, g.who_to);
  return g;
}

// A deleted player's slot holds the blank record, his name entry is freed by
// its first byte alone (the other 35 bytes keep what they held) and the
// message slots waiting for him are freed; the texts stay in msg.dat until
// the slots are used again.
void delete_player(int pn, game_state& g) {
  g.players[pn] = common::blank_player();
  g.names[pn].bytes[0] = '\0';
  g.daze.days_since[pn] = 0;
  for (uint8_t& to : g.who_to)
    if (static_cast<int8_t>(to) == pn) to = 0;
}

// The limit is tested for every slot, free or not: a free slot whose counter
// stands above it is cleared like a deleted player's. A player whose door
// has his slot marked is playing and is spared; a deleted player's slot is
// held against doors until the day is committed.
void delete_inactive(game_state& g, held_game& held) {
  for (int pn = 0; pn < common::kSlots; ++pn) {
    if (!g.names[pn].empty()) ++g.daze.days_since[pn];
    if (g.daze.days_since[pn] > g.daze.delete_days &&
        platform::hold_slot(kPlayerFile.name, pn, held.deleted_slots[pn]))
      delete_player(pn, g);
  }
}

// Full time, sober, righteousness within bounds, and no more members than
// the church seats beside its choir (none when the choir alone fills it).
void new_day(common::player& p) {
  p.plytime = kDailyTime;
  p.drunk = 0;
  p.rightlvl = std::clamp(p.rightlvl, kLeastRighteous, kMostRighteous);
  const int seats = kSeatsPerStreet * p.church;
  if (seats < p.congsize + p.choir)
    p.congsize = static_cast<int16_t>(std::max(seats - p.choir, 0));
}

void new_day_for_all(game_state& g) {
  for (int pn = 0; pn < common::kSlots; ++pn)
    if (!g.names[pn].empty()) new_day(g.players[pn]);
}

// The day as one change: every record, name entry and table that differs
// from what was read, the day file, and the date of the run.
platform::Change day_change(held_game& held, const game_state& before, const game_state& after,
                            const std::string& line) {
  platform::Change c;
  for (int pn = 0; pn < common::kSlots; ++pn) {
    const auto bytes = common::encode_player(after.players[pn]);
    if (bytes != common::encode_player(before.players[pn]))
      c.write(kPlayerFile.name, slot_offset(pn), bytes, &held.players_file);
  }
  for (int pn = 0; pn < common::kSlots; ++pn) {
    const auto& entry = after.names[pn].bytes;
    if (entry != before.names[pn].bytes)
      c.write(kNameFile.name, static_cast<uint64_t>(pn) * common::kNameSize,
              std::span(reinterpret_cast<const uint8_t*>(entry.data()), entry.size()),
              &held.names_file);
  }
  if (after.who_to != before.who_to)
    c.write(kRecipientFile.name, 0, after.who_to, &held.recipients_file);
  c.write(kDayFile.name, 0, common::encode_laston(after.daze), &held.day_file);
  c.replace(maint::kRunDayFile,
            std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  return c;
}

constexpr const char* kUsage =
    "usage: pbmaint [--force] [--quiet]\n"
    "  The daily maintenance run, in the game directory: ages every player's days\n"
    "  away, deletes those away too long and gives the others a fresh day.\n"
    "  A second run on the same calendar day is refused; the date of the last\n"
    "  run is kept in pbmaint.day beside the data files.\n"
    "  --force    run again on a day that has had its run\n"
    "  --quiet    print only problems, on standard error (for cron and timers);\n"
    "             a refused second run then prints nothing\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

enum class command { run, help, version, bad };

struct options {
  bool force = false;
  std::string_view wrong;  // the argument refused, and why
  const char* why = nullptr;
};

// --help and --version stand alone; --force and --quiet come at most once
// each, in any order.
command read_command(int argc, char** argv, options& opts) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") return command::help;
  if (argc == 2 && std::string_view(argv[1]) == "--version") return command::version;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool* flag = arg == "--force" ? &opts.force : arg == "--quiet" ? &quiet : nullptr;
    if (flag == nullptr || *flag) {
      opts.wrong = arg;
      opts.why = flag != nullptr                           ? "repeated argument"
                 : arg == "--help" || arg == "--version" ? "argument to be given alone"
                                                         : "unknown argument";
      return command::bad;
    }
    *flag = true;
  }
  return command::run;
}

// The exit status when this run must not go ahead, or -1: it goes ahead only
// on a day later than the last run's. The sysop is told why not.
int refusal(const maint::run_day_file& run_day, const std::string& day) {
  const std::string last = run_day.recorded();
  if (last.empty() || last < day) return -1;
  if (last == day) {
    if (quiet) return 0;
    std::printf("pbmaint: the maintenance already ran today (%s); use --force to run it again.\n",
                day.c_str());
    return 0;
  }
  std::fprintf(stderr,
               "pbmaint: today is %s, before the day of the last run, %s; check the system "
               "clock, or use --force to run anyway.\n",
               day.c_str(), last.c_str());
  return 1;
}

// Marks the run present, so that no reset replaces the game under it, after
// finishing a reset that was cut short.
void enter_game(platform::LockHolder& mark) {
  std::string cause;
  switch (common::enter_game(true, mark, cause)) {
    case common::entry::present:
      return;
    case common::entry::unusable:
      maint::unusable_file(kPlayerFile);
    case common::entry::unfinished:
      std::fprintf(stderr, "pbmaint: %s\n", cause.c_str());
      std::exit(1);
  }
}

// Opens the journal, making it for a game set up without one, and finishes
// whatever change a dead process left in it.
void open_journal() {
  std::string error;
  if (platform::journal::open(true, error)) return;
  std::fprintf(stderr, "pbmaint: %s\n", error.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  options opts;
  switch (read_command(argc, argv, opts)) {
    case command::help:
      std::fputs(kUsage, stdout);
      return 0;
    case command::version:
      common::print_version("pbmaint");
      return 0;
    case command::bad:
      std::fputs(kUsage, stderr);
      common::name_wrong_argument("pbmaint", opts.why, opts.wrong);
      return 2;
    case command::run:
      break;
  }
  const bool force = opts.force;
  platform::LockHolder present;
  enter_game(present);
  open_journal();
  maint::check_files();
  if (const auto probe = platform::probe_locks(kPlayerFile.name);
      probe.support != platform::LockSupport::honoured) {
    std::fprintf(stderr,
                 "pbmaint: file locks do not work for the game's data files (%s); keep the "
                 "game on a local filesystem\n",
                 probe.cause.c_str());
    return 1;
  }
  maint::run_day_file run_day;
  const std::string day = maint::today();
  if (!force) {
    if (const int status = refusal(run_day, day); status >= 0) return status;
  }
  say("Deleting inactive players...\n\r");
  // Held from the read to the commit: a door ending a visit meanwhile waits
  // and its counter reset is not overwritten, and a second run waits for
  // this one.
  held_game held;
  held.day_file = maint::open_file(kDayFile, Access::read_write, Sharing::deny_write);
  // A run that got in first while we waited has made the day's run.
  if (!force) {
    if (const int status = refusal(run_day, day); status >= 0) return status;
  }
  const game_state before = read_game(held);
  game_state after = before;
  delete_inactive(after, held);
  say("Performing maintenance on active players...\n\r");
  new_day_for_all(after);
  // Ageing, deletions, fresh days and the date of the run are one change:
  // a run cut short anywhere has made all of it or none.
  std::string error;
  if (!platform::journal::commit(day_change(held, before, after, day + "\n"), error)) {
    std::fprintf(stderr, "pbmaint: the day's changes were not made: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
