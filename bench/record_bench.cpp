// One record access of the door, as the game makes it (getstats, wrt_stats,
// update_stats, a gstats/wstats pair), against the bare system sequence of
// the same work in the same run: open, one open file description lock,
// pread or pwrite, close. The table at the end gives each access's time as a
// multiple of its bare sequence, measured in rounds that alternate between
// the two.
//
//   build/bin/record_bench [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/fresh_game.h"
#include "common/files.h"
#include "common/records.h"
#include "door/store/player_file.h"

namespace {

constexpr int kSlot = 5;
constexpr off_t kOffset = kSlot * static_cast<off_t>(common::kPlayerSize);

// A fresh game, the working directory while it lives, as the door's.
struct FreshGame {
  bench::fresh_game game;
  bench::working_dir in{game.dir()};
};

// The bare sequence: open, lock the slot, transfer, close (which drops the lock).
template <class Transfer>
bool bare(Transfer transfer) {
  const int fd = ::open(common::kPlayerFile.name, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kOffset;
  fl.l_len = common::kPlayerSize;
  const bool ok = ::fcntl(fd, F_OFD_SETLK, &fl) == 0 && transfer(fd);
  ::close(fd);
  return ok;
}

// One access each, as the game makes it and as the bare sequence does the
// same work; a bare one returns false when the system refused it.
bool bare_read() {
  common::player_bytes bytes{};
  const bool ok =
      bare([&](int fd) { return ::pread(fd, bytes.data(), bytes.size(), kOffset) == 177; });
  benchmark::DoNotOptimize(common::decode_player(bytes));
  return ok;
}

bool bare_write() {
  const auto bytes = common::encode_player(common::blank_player());
  return bare([&](int fd) { return ::pwrite(fd, bytes.data(), bytes.size(), kOffset) == 177; });
}

bool bare_update() {
  return bare([](int fd) {
    common::player_bytes bytes{};
    if (::pread(fd, bytes.data(), bytes.size(), kOffset) != 177) return false;
    common::player p = common::decode_player(bytes);
    p.money += 1.0f;
    bytes = common::encode_player(p);
    return ::pwrite(fd, bytes.data(), bytes.size(), kOffset) == 177;
  });
}

bool bare_pair() { return bare_read() && bare_write(); }

void game_getstats() { getstats(kSlot); }

void game_wrt_stats() { wrt_stats(kSlot); }

void game_update_stats() { update_stats(kSlot, [](common::player& p) { p.money += 1.0f; }); }

void game_gstats_wstats() {
  common::player p = gstats(kSlot);
  p.money += 1.0f;
  wstats(p, kSlot);
}

struct access_pair {
  const char* access;
  void (*game)();
  bool (*bare)();
};
constexpr access_pair kPairs[] = {
    {"getstats", game_getstats, bare_read},
    {"wrt_stats", game_wrt_stats, bare_write},
    {"update_stats", game_update_stats, bare_update},
    {"gstats_wstats", game_gstats_wstats, bare_pair},
};

void game_access(benchmark::State& state, void (*access)()) {
  FreshGame game;
  stats = common::blank_player();
  for (auto _ : state) access();
}

void bare_access(benchmark::State& state, bool (*access)()) {
  FreshGame game;
  for (auto _ : state)
    if (!access()) state.SkipWithError("refused");
}

// The ratio from rounds that alternate between the two, so that a machine
// whose load changes meanwhile slows both alike: the median over the rounds
// of each one's time per access.
struct comparison {
  double game_us;
  double bare_us;
  double ratio;
};

comparison compare(const access_pair& p) {
  using clk = std::chrono::steady_clock;
  constexpr int kRounds = 41;
  constexpr int kPerRound = 300;
  FreshGame game;
  stats = common::blank_player();
  std::vector<double> game_us, bare_us, ratios;
  for (int round = 0; round < kRounds; ++round) {
    const auto t0 = clk::now();
    for (int i = 0; i < kPerRound; ++i) p.game();
    const auto t1 = clk::now();
    for (int i = 0; i < kPerRound; ++i) p.bare();
    const auto t2 = clk::now();
    game_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kPerRound);
    bare_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / kPerRound);
    ratios.push_back(game_us.back() / bare_us.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {median(game_us), median(bare_us), median(ratios)};
}

}  // namespace

int main(int argc, char** argv) {
  for (const access_pair& p : kPairs) {
    benchmark::RegisterBenchmark(p.access, game_access, p.game);
    benchmark::RegisterBenchmark((std::string("bare sequence of ") + p.access).c_str(),
                                 bare_access, p.bare);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%-16s %10s %10s %7s\n", "record access", "game (us)", "bare (us)", "ratio");
  for (const access_pair& p : kPairs) {
    const comparison c = compare(p);
    std::printf("%-16s %10.2f %10.2f %6.2fx  target <= 1.5x %s\n", p.access, c.game_us, c.bare_us,
                c.ratio, c.ratio <= 1.5 ? "met" : "NOT MET");
  }
  benchmark::Shutdown();
  return 0;
}
