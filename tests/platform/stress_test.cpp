// Several processes, two handles each, open and close one file in random
// modes for about a second. Each publishes what it holds on a board in
// shared memory and checks its own holdings against everyone else's.

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/platform/support.h"

namespace pbtest {
namespace {

using platform::OpenResult;
using platform::SharedFile;

constexpr int kWorkers = 4;
constexpr int kHandles = 2;  // handles of one process must exclude each other too
constexpr int kSlots = kWorkers * kHandles;
constexpr auto kRunFor = std::chrono::seconds(1);

struct Board {
  std::atomic<int> held[kSlots];  // mode index, or -1
  std::atomic<long> granted[kWorkers];
  std::atomic<long> refused, failed, clashes;
  std::atomic<int> clash_mine, clash_theirs;  // modes of the first clash
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long>::is_always_lock_free);

// A slot is published only between a granted open and its close, and our own
// slots cannot change under us, so any clash seen was real at that instant.
void look_for_clash(Board& board, int worker) {
  for (int mine = worker * kHandles; mine < (worker + 1) * kHandles; ++mine) {
    const int m = board.held[mine].load();
    if (m < 0) continue;
    for (int other = 0; other < kSlots; ++other) {
      const int t = other == mine ? -1 : board.held[other].load();
      if (t < 0 || may_coexist(m, t)) continue;
      if (board.clashes.fetch_add(1) == 0) {
        board.clash_mine = m;
        board.clash_theirs = t;
      }
    }
  }
}

void work(Board& board, int worker, const std::string& path, int modes,
          std::chrono::steady_clock::time_point until) {
  std::minstd_rand rng(static_cast<unsigned>(worker) + 1);
  SharedFile handles[kHandles];
  while (std::chrono::steady_clock::now() < until) {
    const int h = static_cast<int>(rng() % kHandles);
    std::atomic<int>& slot = board.held[worker * kHandles + h];
    if (handles[h].is_open()) {
      slot = -1;
      handles[h].close();
    } else {
      const int mode = static_cast<int>(rng() % static_cast<unsigned>(modes));
      const OpenResult r = open_mode(handles[h], path, mode);
      if (r == OpenResult::ok) {
        slot = mode;
        ++board.granted[worker];
      } else {
        ++(r == OpenResult::conflict ? board.refused : board.failed);
      }
    }
    look_for_clash(board, worker);
  }
  // Withdraw before the handles close, or a worker still running would be
  // judged against opens that no longer exist.
  for (int h = 0; h < kHandles; ++h) board.held[worker * kHandles + h] = -1;
}

// As root, the first two workers become an unprivileged user on a read-only
// file, so read-only openers race each other and the others as well.
TEST(Stress, NoConflictingOpensEverCoexist) {
  TempDir dir;
  const std::string path = dir.file("stress.dat", 64);
  const bool read_only_workers = ::geteuid() == 0;
  if (read_only_workers) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  }
  void* mem = ::mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  Board& board = *new (mem) Board{};
  for (auto& s : board.held) s = -1;

  const auto until = std::chrono::steady_clock::now() + kRunFor;
  pid_t pids[kWorkers];
  for (int w = 0; w < kWorkers; ++w) {
    pids[w] = ::fork();
    ASSERT_GE(pids[w], 0);
    if (pids[w] == 0) {
      const bool read_only = read_only_workers && w < 2;
      if (read_only && !drop_privileges()) ::_exit(1);
      work(board, w, path, read_only ? kReadModes : kModeCount, until);
      ::_exit(0);
    }
  }
  for (int w = 0; w < kWorkers; ++w) {
    int status = 0;
    ASSERT_EQ(::waitpid(pids[w], &status, 0), pids[w]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << w;
  }

  EXPECT_EQ(board.clashes.load(), 0)
      << kModes[board.clash_mine].name << " held beside " << kModes[board.clash_theirs].name;
  EXPECT_EQ(board.failed.load(), 0);
  EXPECT_GT(board.refused.load(), 0);
  for (int w = 0; w < kWorkers; ++w) EXPECT_GT(board.granted[w].load(), 0) << "worker " << w;
  ::munmap(mem, sizeof(Board));
}

}  // namespace
}  // namespace pbtest
