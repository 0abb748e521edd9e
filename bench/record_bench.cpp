// One record access of the door, as the game makes it (getstats, wrt_stats,
// update_stats, a gstats/wstats pair), against the bare system sequence of
// the same work in the same run: open, one open file description lock,
// pread or pwrite, close. The table at the end gives each access's time as a
// multiple of its bare sequence.
//
//   build/bin/record_bench [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/files.h"
#include "common/records.h"
#include "door/store/player_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSlot = 5;
constexpr off_t kOffset = kSlot * static_cast<off_t>(common::kPlayerSize);

// A fresh game in a temporary directory, the working directory while it
// lives, as the door's.
class FreshGame {
 public:
  FreshGame() : old_(fs::current_path()) {
    std::string tmpl = (fs::temp_directory_path() / "pewbr-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    for (const auto& f : common::kDataFiles) {
      const auto bytes = common::fresh_content(f, 14);
      std::ofstream(dir_ / f.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::current_path(dir_);
  }
  ~FreshGame() {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

 private:
  fs::path old_;
  fs::path dir_;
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

bool bare_read(common::player_bytes& bytes) {
  return bare([&](int fd) { return ::pread(fd, bytes.data(), bytes.size(), kOffset) == 177; });
}

bool bare_write(const common::player_bytes& bytes) {
  return bare([&](int fd) { return ::pwrite(fd, bytes.data(), bytes.size(), kOffset) == 177; });
}

void BM_BareRead(benchmark::State& state) {
  FreshGame game;
  common::player_bytes bytes{};
  for (auto _ : state) {
    if (!bare_read(bytes)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(common::decode_player(bytes));
  }
}

void BM_BareWrite(benchmark::State& state) {
  FreshGame game;
  const common::player p = common::blank_player();
  for (auto _ : state)
    if (!bare_write(common::encode_player(p))) state.SkipWithError("refused");
}

void BM_BareUpdate(benchmark::State& state) {
  FreshGame game;
  for (auto _ : state) {
    const bool ok = bare([](int fd) {
      common::player_bytes bytes{};
      if (::pread(fd, bytes.data(), bytes.size(), kOffset) != 177) return false;
      common::player p = common::decode_player(bytes);
      p.money += 1.0f;
      bytes = common::encode_player(p);
      return ::pwrite(fd, bytes.data(), bytes.size(), kOffset) == 177;
    });
    if (!ok) state.SkipWithError("refused");
  }
}

void BM_BarePair(benchmark::State& state) {
  FreshGame game;
  common::player_bytes bytes{};
  for (auto _ : state) {
    if (!bare_read(bytes)) state.SkipWithError("refused");
    common::player p = common::decode_player(bytes);
    p.money += 1.0f;
    if (!bare_write(common::encode_player(p))) state.SkipWithError("refused");
  }
}

void BM_getstats(benchmark::State& state) {
  FreshGame game;
  for (auto _ : state) getstats(kSlot);
}

void BM_wrt_stats(benchmark::State& state) {
  FreshGame game;
  stats = common::blank_player();
  for (auto _ : state) wrt_stats(kSlot);
}

void BM_update_stats(benchmark::State& state) {
  FreshGame game;
  for (auto _ : state) update_stats(kSlot, [](common::player& p) { p.money += 1.0f; });
}

void BM_gstats_wstats(benchmark::State& state) {
  FreshGame game;
  for (auto _ : state) {
    common::player p = gstats(kSlot);
    p.money += 1.0f;
    wstats(p, kSlot);
  }
}

// Each access and its bare sequence, registered side by side so that each
// runs right after the other and a busy machine slows both alike.
using bench_fn = void (*)(benchmark::State&);
struct access_pair {
  const char* access;
  bench_fn game;
  const char* bare;
  bench_fn system;
};
constexpr access_pair kPairs[] = {
    {"getstats", BM_getstats, "BM_BareRead", BM_BareRead},
    {"wrt_stats", BM_wrt_stats, "BM_BareWrite", BM_BareWrite},
    {"update_stats", BM_update_stats, "BM_BareUpdate", BM_BareUpdate},
    {"gstats_wstats", BM_gstats_wstats, "BM_BarePair", BM_BarePair},
};

// Keeps the median of every benchmark's repetitions as it prints them.
class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  for (const access_pair& p : kPairs) {
    benchmark::RegisterBenchmark(p.access, p.game)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(p.bare, p.system)->Repetitions(5)->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-16s %10s %10s %7s\n", "record access", "game (us)", "bare (us)", "ratio");
  for (const access_pair& p : kPairs) {
    const auto game = reporter.medians.find(p.access);
    const auto bare = reporter.medians.find(p.bare);
    if (game == reporter.medians.end() || bare == reporter.medians.end()) continue;
    const double ratio = game->second / bare->second;
    std::printf("%-16s %10.2f %10.2f %6.2fx  target <= 1.5x %s\n", p.access, game->second / 1000.0,
                bare->second / 1000.0, ratio, ratio <= 1.5 ? "met" : "NOT MET");
  }
  benchmark::Shutdown();
  return 0;
}
