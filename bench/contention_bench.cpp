// Hand-over under contention: N door processes change the same player record
// with update_stats (the player file held alone, read, change, write) as fast
// as they can, for a few seconds. Every access notes when it began trying,
// when it had the record (inside the change) and when it had let go.
// Printed per N:
//   - hand-over: from one node letting go to the next node having the
//     record, where that node was already trying when the first let go;
//     median and 99th percentile (the target is under 5 ms at the 99th);
//   - wait per access: from its first try to having the record;
//   - accesses per second in all, and whether every change arrived.
//
//   build/bin/contention_bench [seconds] [processes...]   (default: 2 8 24)

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fresh_game.h"
#include "common/files.h"
#include "common/records.h"
#include "door/store/player_file.h"

namespace {

constexpr int kSlot = 5;
constexpr size_t kMaxPerNode = 1 << 17;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct access {
  int64_t tried;
  int64_t had;
  int64_t released;
  int node;
};

struct node_notes {
  size_t count;
  access notes[kMaxPerNode];
};

// What the nodes share: a start signal, then each node's notes.
struct board {
  std::atomic<int> ready;
  std::atomic<bool> go;
  node_notes& node(int n) {
    return reinterpret_cast<node_notes*>(reinterpret_cast<char*>(this) + sizeof(board))[n];
  }
};

size_t board_size(int nodes) { return sizeof(board) + nodes * sizeof(node_notes); }

[[noreturn]] void run_node(board& b, int node, int64_t seconds) {
  node_notes& mine = b.node(node);
  b.ready.fetch_add(1);
  while (!b.go.load()) sched_yield();
  const int64_t until = now_ns() + seconds * 1000000000;
  while (mine.count < kMaxPerNode) {
    access a{now_ns(), 0, 0, node};
    if (a.tried >= until) break;
    update_stats(kSlot, [&](common::player& p) {
      a.had = now_ns();
      p.money += 1.0f;
    });
    a.released = now_ns();
    mine.notes[mine.count++] = a;
  }
  _exit(0);
}

double percentile(std::vector<int64_t>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))]) / 1e6;
}

float money_in_slot() { return gstats(kSlot).money; }

void contend(int nodes, int64_t seconds) {
  const size_t size = board_size(nodes);
  void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) throw std::runtime_error("mmap failed");
  auto& b = *new (mem) board{};
  const float money_before = money_in_slot();
  std::vector<pid_t> pids;
  for (int n = 0; n < nodes; ++n) {
    const pid_t pid = fork();
    if (pid == 0) run_node(b, n, seconds);
    pids.push_back(pid);
  }
  while (b.ready.load() < nodes) usleep(1000);
  b.go.store(true);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);

  std::vector<access> all;
  for (int n = 0; n < nodes; ++n)
    all.insert(all.end(), b.node(n).notes, b.node(n).notes + b.node(n).count);
  std::sort(all.begin(), all.end(), [](const access& x, const access& y) { return x.had < y.had; });
  std::vector<int64_t> handover;
  std::vector<int64_t> wait;
  for (size_t i = 0; i < all.size(); ++i) {
    wait.push_back(all[i].had - all[i].tried);
    // A hand-over: another node was already trying when this one let go.
    if (i > 0 && all[i].node != all[i - 1].node && all[i].tried < all[i - 1].released)
      handover.push_back(std::max<int64_t>(0, all[i].had - all[i - 1].released));
  }
  const double span_s =
      all.empty() ? 1 : static_cast<double>(all.back().released - all.front().tried) / 1e9;
  const auto changes = static_cast<double>(money_in_slot() - money_before);
  const double p99 = percentile(handover, 0.99);
  std::printf("%2d processes: %zu accesses, %.0f per second, every change arrived: %s\n", nodes,
              all.size(), static_cast<double>(all.size()) / span_s,
              changes == static_cast<double>(all.size()) ? "yes" : "NO");
  std::printf("  hand-over to a waiting node (%zu): median %.3f ms, p99 %.3f ms  target p99 < 5 ms %s\n",
              handover.size(), percentile(handover, 0.5), p99, p99 < 5 ? "met" : "NOT MET");
  std::printf("  wait per access: median %.3f ms, p99 %.3f ms, longest %.3f ms\n",
              percentile(wait, 0.5), percentile(wait, 0.99), percentile(wait, 1.0));
  munmap(mem, size);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
  if (counts.empty()) counts = {8, 24};

  const bench::fresh_game game;
  const bench::working_dir in(game.dir());
  for (int nodes : counts) contend(nodes, seconds);
  return 0;
}
