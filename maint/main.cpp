// pbmaint: the sysop's daily run in the game directory. Ages every player's
// days-away counter, deletes the players away longer than the game's limit
// and gives every remaining player a fresh day. Doors may be playing
// meanwhile: every record changes in one locked read-modify-write, and the
// day-tracking file is held from its read to its write.
//
//   pbmaint [--force] [--quiet]
//
// One run per calendar day: a second one is refused unless forced. With
// --quiet (for cron and timers) only problems are printed, on standard error.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "common/arguments.h"
#include "common/files.h"
#include "common/records.h"
#include "maint/game_files.h"
#include "maint/run_day.h"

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

// Reads slot pn, applies `change` and writes it back within one open and one
// lock, so that money another node wires to the player meanwhile is kept.
void update_stats(int pn, const std::function<void(common::player&)>& change) {
  SharedFile f = maint::open_file(kPlayerFile, Access::read_write, Sharing::deny_none);
  const uint64_t offset = static_cast<uint64_t>(pn) * common::kPlayerSize;
  maint::lock_region(f, offset, common::kPlayerSize);
  common::player_bytes bytes{};
  maint::read_exact(f, kPlayerFile, offset, bytes);
  common::player record = common::decode_player(bytes);
  change(record);
  maint::write_exact(f, kPlayerFile, offset, common::encode_player(record));
  f.unlock(offset, common::kPlayerSize);
}

common::name_table read_usrnames(const SharedFile& f) {
  std::array<uint8_t, common::kNameTableSize> bytes{};
  maint::read_exact(f, kNameFile, 0, bytes);
  return common::decode_names(bytes);
}

common::name_table get_usrnames() {
  SharedFile f = maint::open_file(kNameFile, Access::read, Sharing::deny_none);
  maint::lock_region(f, 0, common::kNameTableSize);
  common::name_table names = read_usrnames(f);
  f.unlock(0, common::kNameTableSize);
  return names;
}

// Frees slot pn's entry by its first byte alone; the other 35 bytes keep
// what they held. Returns the table as it now stands. The table's lock
// covers the entry, so nobody writes in between.
common::name_table free_usrname(int pn) {
  SharedFile f = maint::open_file(kNameFile, Access::read_write, Sharing::deny_none);
  maint::lock_region(f, 0, common::kNameTableSize);
  common::name_table names = read_usrnames(f);
  names[pn].bytes[0] = '\0';
  const auto& entry = names[pn].bytes;
  maint::write_exact(f, kNameFile, static_cast<uint64_t>(pn) * common::kNameSize,
                     std::span(reinterpret_cast<const uint8_t*>(entry.data()), entry.size()));
  f.unlock(0, common::kNameTableSize);
  return names;
}

// Frees the message slots waiting for pn. The texts stay in msg.dat until
// the slots are used again.
void free_messages(int pn) {
  SharedFile f = maint::open_file(kRecipientFile, Access::read_write, Sharing::deny_read_write);
  std::array<uint8_t, common::kMessages> who_to{};
  maint::read_exact(f, kRecipientFile, 0, who_to);
  for (uint8_t& to : who_to)
    if (static_cast<int8_t>(to) == pn) to = 0;
  maint::write_exact(f, kRecipientFile, 0, who_to);
}

common::lastonxxx read_daze(const SharedFile& day_file) {
  std::array<uint8_t, common::kLastonSize> bytes{};
  maint::read_exact(day_file, kDayFile, 0, bytes);
  return common::decode_laston(bytes);
}

void write_daze(SharedFile& day_file, const common::lastonxxx& daze) {
  maint::write_exact(day_file, kDayFile, 0, common::encode_laston(daze));
}

void delete_player(int pn, common::lastonxxx& daze, common::name_table& names) {
  update_stats(pn, [](common::player& p) { p = common::blank_player(); });
  names = free_usrname(pn);
  daze.days_since[pn] = 0;
  free_messages(pn);
}

// The limit is tested for every slot, free or not: a free slot whose counter
// stands above it is cleared like a deleted player's.
void delete_inactive(common::lastonxxx& daze, common::name_table& names) {
  for (int pn = 0; pn < common::kSlots; ++pn) {
    if (!names[pn].empty()) ++daze.days_since[pn];
    if (daze.days_since[pn] > daze.delete_days) delete_player(pn, daze, names);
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

// True, and the sysop told so, when the day's run has been made.
bool already_ran(const maint::run_day_file& run_day, const std::string& day) {
  if (!run_day.ran_on(day)) return false;
  if (quiet) return true;
  std::printf("pbmaint: the maintenance already ran today (%s); use --force to run it again.\n",
              day.c_str());
  return true;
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
  if (!force && already_ran(run_day, day)) return 0;
  say("Deleting inactive players...\n\r");
  common::name_table names;
  {
    // Held from its read to its write: a door ending a visit meanwhile waits
    // and its counter reset is not overwritten, and a second run waits for
    // this one. A door never holds another data file while it waits for this
    // one, so our waits for the others below cannot close a circle.
    SharedFile day_file = maint::open_file(kDayFile, Access::read_write, Sharing::deny_write);
    // A run that got in first while we waited has made the day's run.
    if (!force && already_ran(run_day, day)) return 0;
    common::lastonxxx daze = read_daze(day_file);
    names = get_usrnames();
    delete_inactive(daze, names);
    write_daze(day_file, daze);
    // The players have aged: a repeat would age them again.
    if (!run_day.record(day)) maint::cannot_keep_day("write");
  }
  say("Performing maintenance on active players...\n\r");
  for (int pn = 0; pn < common::kSlots; ++pn)
    if (!names[pn].empty()) update_stats(pn, new_day);
  return 0;
}
