// What the journal costs, at each PEWBR_SYNC level, against the code before
// it in the same run:
//   - a wire (update_two_stats of slots 1 and 3),
//   - an update_stats of slot 5, and of slot 23, whose record crosses a
//     4096-byte page and so always goes through the journal,
//   - a maintenance day of 24 players made as one journalled change (every
//     player's fresh day, the day file and pbmaint.day), against the record
//     by record writes pbmaint made before.
// "Before" is the same sequence of opens, locks and transfers as the code
// had it, run with no journal open (so no transfer reads the journal's
// header and no write goes through it). Rounds alternate between the two;
// each figure is the median time of one operation, and the ratio is the
// level's time over the code before.
//
//   build/bin/journal_bench [rounds]      (in $TMPDIR: put it on the disk to measure)
//   build/bin/journal_bench --only K N    (operation K alone, N times)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/fresh_game.h"
#include "common/files.h"
#include "common/records.h"
#include "door/store/data_files.h"
#include "door/store/player_file.h"
#include "platform/journal.h"
#include "platform/shared_file.h"

namespace {

using common::kPlayerFile;
using common::kPlayerSize;
using platform::Access;
using platform::SharedFile;
using platform::Sharing;

constexpr uint64_t slot_offset(int pn) { return static_cast<uint64_t>(pn) * kPlayerSize; }

void give(common::player& from, common::player& to) {
  from.money -= 110.0f;
  to.money += 100.0f;
}

// ---- the code before the journal, call for call

common::player old_read(SharedFile& f, int pn) {
  common::player_bytes bytes{};
  store::lock_region(f, slot_offset(pn), kPlayerSize);
  f.read_at(slot_offset(pn), bytes);
  return common::decode_player(bytes);
}

void old_write(SharedFile& f, int pn, const common::player& p) {
  store::lock_region(f, slot_offset(pn), kPlayerSize);
  f.write_at(slot_offset(pn), common::encode_player(p));
}

void old_wire() {
  auto f = store::open_data(kPlayerFile, Access::read_write, Sharing::deny_read_write,
                            store::kWaitForever);
  common::player mine = old_read(f, 1);
  common::player theirs = old_read(f, 3);
  give(mine, theirs);
  old_write(f, 3, theirs);
  old_write(f, 1, mine);
}

void old_update(int pn) {
  auto f = store::open_data(kPlayerFile, Access::read_write, Sharing::deny_read_write,
                            store::kWaitForever);
  common::player p = old_read(f, pn);
  p.plytime = static_cast<int16_t>(p.plytime - 1);
  old_write(f, pn, p);
}

void fresh_day(common::player& p) {
  p.plytime = 1000;
  p.drunk = 0;
}

// pbmaint's run before: the day file held from its read to its write, the
// day stamp, then every player's record in a locked read and write.
void old_day() {
  auto day = store::open_data(common::kDayFile, Access::read_write, Sharing::deny_write,
                              store::kWaitForever);
  std::array<uint8_t, common::kLastonSize> daze{};
  day.read_at(0, daze);
  {
    auto names = store::open_data(common::kNameFile, Access::read, Sharing::deny_none,
                                  store::kWaitForever);
    std::array<uint8_t, common::kNameTableSize> bytes{};
    store::lock_region(names, 0, bytes.size());
    names.read_at(0, bytes);
  }
  daze[2] = static_cast<uint8_t>(daze[2] + 1);
  day.write_at(0, daze);
  const int stamp = ::open("pbmaint.day", O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  [[maybe_unused]] const ssize_t n = ::pwrite(stamp, "2026-12-13\n", 11, 0);
  [[maybe_unused]] const int rc = ::ftruncate(stamp, 11);
  ::close(stamp);
  for (int pn = 1; pn <= common::kLastSlot; ++pn) {
    auto f = store::open_data(kPlayerFile, Access::read_write, Sharing::deny_none,
                              store::kWaitForever);
    common::player p = old_read(f, pn);
    fresh_day(p);
    old_write(f, pn, p);
  }
}

// ---- the same through the journal

void new_wire() { update_two_stats(1, 3, give); }

void new_update(int pn) {
  update_stats(pn, [](common::player& p) { p.plytime = static_cast<int16_t>(p.plytime - 1); });
}

// The whole day as one change: after-images of every file it touches.
void new_day() {
  auto players = store::open_data(kPlayerFile, Access::read_write, Sharing::deny_read_write,
                                  store::kWaitForever);
  auto names = store::open_data(common::kNameFile, Access::read_write, Sharing::deny_read_write,
                                store::kWaitForever);
  auto waits = store::open_data(common::kRecipientFile, Access::read_write,
                                Sharing::deny_read_write, store::kWaitForever);
  auto day = store::open_data(common::kDayFile, Access::read_write, Sharing::deny_read_write,
                              store::kWaitForever);
  std::vector<uint8_t> all(common::kPlayerFile.size);
  std::vector<uint8_t> table(common::kNameFile.size);
  std::vector<uint8_t> who(common::kRecipientFile.size);
  std::vector<uint8_t> daze(common::kDayFile.size);
  store::read_exact(players, kPlayerFile, 0, all);
  store::read_exact(names, common::kNameFile, 0, table);
  store::read_exact(waits, common::kRecipientFile, 0, who);
  store::read_exact(day, common::kDayFile, 0, daze);
  for (int pn = 1; pn <= common::kLastSlot; ++pn) {
    const std::span<uint8_t, kPlayerSize> rec(all.data() + slot_offset(pn), kPlayerSize);
    common::player p = common::decode_player(rec);
    fresh_day(p);
    const auto bytes = common::encode_player(p);
    std::copy(bytes.begin(), bytes.end(), rec.begin());
  }
  daze[2] = static_cast<uint8_t>(daze[2] + 1);
  const std::string stamp = "2026-12-13\n";
  platform::Change change;
  store::stage(change, players, kPlayerFile, 0, all);
  store::stage(change, names, common::kNameFile, 0, table);
  store::stage(change, waits, common::kRecipientFile, 0, who);
  store::stage(change, day, common::kDayFile, 0, daze);
  change.replace("pbmaint.day", std::span(reinterpret_cast<const uint8_t*>(stamp.data()),
                                          stamp.size()));
  store::commit(change, kPlayerFile);
}

// ---- timing

using clk = std::chrono::steady_clock;

double micros_per_op(const std::function<void()>& op, int batch) {
  const auto start = clk::now();
  for (int i = 0; i < batch; ++i) op();
  return std::chrono::duration<double, std::micro>(clk::now() - start).count() / batch;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void open_journal(const char* level) {
  ::setenv("PEWBR_SYNC", level, 1);
  std::string error;
  if (!platform::journal::open(true, error)) {
    std::fprintf(stderr, "journal_bench: %s\n", error.c_str());
    std::exit(1);
  }
}

struct operation {
  const char* name;
  std::function<void()> before;
  std::function<void()> now;
  int batch;
};

// One pwrite of a byte and its fdatasync: the yardstick of the goals,
// measured beside every round since a shared disk's flushes vary a lot.
double one_flush() {
  static const int fd = ::open("flush.probe", O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  return micros_per_op(
      [] {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, "x", 1, 0);
        ::fdatasync(fd);
      },
      3);
}

}  // namespace

int main(int argc, char** argv) {
  bench::fresh_game game;
  bench::working_dir in(game.dir());
  const operation ops[] = {
      {"wire (slots 1 and 3)", old_wire, new_wire, 32},
      {"update_stats (slot 5)", [] { old_update(5); }, [] { new_update(5); }, 200},
      {"update_stats (slot 23)", [] { old_update(23); }, [] { new_update(23); }, 32},
      {"maintenance day, 24 players", old_day, new_day, 16},
  };
  // --only K N: operation K (0..3) N times at $PEWBR_SYNC, nothing printed,
  // for counting its system calls from outside (bench/run uses strace -c).
  if (argc == 4 && std::string(argv[1]) == "--only") {
    const char* level = std::getenv("PEWBR_SYNC");
    open_journal(level != nullptr ? level : "normal");
    const operation& op = ops[std::clamp(std::atoi(argv[2]), 0, 3)];
    for (int i = std::atoi(argv[3]); i > 0; --i) op.now();
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const char* levels[] = {"off", "normal", "full"};
  std::printf("microseconds per operation (median of %d rounds); ratio to before; extra flushes:\n"
              "(level - before) / (pwrite + fdatasync of one byte, timed in the same round)\n\n",
              rounds);
  std::printf("%-28s %8s | %8s %6s %6s | %8s %6s %6s | %8s %6s %6s\n", "operation", "before",
              "off", "ratio", "flush", "normal", "ratio", "flush", "full", "ratio", "flush");
  std::vector<double> flushes;
  for (const operation& op : ops) {
    std::vector<double> before;
    std::vector<double> time[3];
    std::vector<double> ratio[3];
    std::vector<double> extra[3];
    for (int r = 0; r < rounds; ++r) {
      for (int l = 0; l < 3; ++l) {
        platform::journal::close();
        const double b = micros_per_op(op.before, op.batch);
        open_journal(levels[l]);
        const double t = micros_per_op(op.now, op.batch);
        const double f = one_flush();
        before.push_back(b);
        time[l].push_back(t);
        ratio[l].push_back(t / b);
        extra[l].push_back((t - b) / f);
        flushes.push_back(f);
      }
    }
    platform::journal::close();
    std::printf("%-28s %8.1f", op.name, median(before));
    for (int l = 0; l < 3; ++l)
      std::printf(" | %8.1f %6.2f %6.2f", median(time[l]), median(ratio[l]), median(extra[l]));
    std::printf("\n");
  }
  std::printf("%-28s %8.1f\n", "pwrite + fdatasync", median(flushes));
  return 0;
}
