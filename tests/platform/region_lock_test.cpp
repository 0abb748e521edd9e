// Region locks, and what is left behind when a holder closes, exits or dies.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/platform/support.h"

namespace pbtest {
namespace {

using platform::Access;
using platform::OpenResult;
using platform::SharedFile;
using platform::Sharing;

constexpr uint64_t kLockArea = uint64_t{1} << 40;

class RegionLock : public ::testing::TestWithParam<Where> {};

// The peer holds [100, 110); only ranges sharing a byte with it conflict.
TEST_P(RegionLock, ConflictsOnlyOnOverlap) {
  TempDir dir;
  const std::string path = dir.file("ranges.dat", 256);
  SharedFile theirs;
  Peer holder(GetParam(), [&](int) {
    return theirs.open(path, Access::read_write, Sharing::deny_none) == OpenResult::ok &&
           theirs.lock(100, 10);
  });
  ASSERT_EQ(holder.ask(0), 1);
  // A read-access handle may lock as well.
  SharedFile mine;
  ASSERT_EQ(mine.open(path, Access::read, Sharing::deny_none), OpenResult::ok);

  struct Probe {
    uint64_t offset, length;
    bool granted;
    const char* what;
  };
  const Probe probes[] = {
      {0, 100, true, "adjacent below"},  {110, 10, true, "adjacent above"},
      {0, 50, true, "disjoint below"},   {500, 1, true, "disjoint, past the end"},
      {99, 2, false, "first byte"},      {109, 5, false, "last byte"},
      {100, 10, false, "same range"},    {103, 2, false, "inside"},
      {0, 1000, false, "covering"},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(mine.lock(p.offset, p.length), p.granted) << p.what;
    if (p.granted) {
      EXPECT_TRUE(mine.unlock(p.offset, p.length)) << p.what;
    }
  }
}

// The peer walks through lock, unlock, lock, close; after each step we try
// the same range.
TEST_P(RegionLock, ReleasedOnUnlockAndOnClose) {
  TempDir dir;
  const std::string path = dir.file("release.dat", 64);
  enum Step { kOpenAndLock, kUnlock, kLockAgain, kClose };
  SharedFile theirs;
  Peer holder(GetParam(), [&](int step) {
    switch (step) {
      case kOpenAndLock:
        return theirs.open(path, Access::read_write, Sharing::deny_none) == OpenResult::ok &&
               theirs.lock(0, 10);
      case kUnlock: return theirs.unlock(0, 10);
      case kLockAgain: return theirs.lock(0, 10);
      default: theirs.close(); return true;
    }
  });
  SharedFile mine;
  ASSERT_EQ(mine.open(path, Access::read_write, Sharing::deny_none), OpenResult::ok);

  const struct {
    Step step;
    bool mine_granted;
  } sequence[] = {{kOpenAndLock, false}, {kUnlock, true}, {kLockAgain, false}, {kClose, true}};
  for (const auto& s : sequence) {
    ASSERT_EQ(holder.ask(s.step), 1) << "step " << s.step;
    EXPECT_EQ(mine.lock(0, 10), s.mine_granted) << "after step " << s.step;
    if (s.mine_granted) {
      EXPECT_TRUE(mine.unlock(0, 10));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, RegionLock,
                         ::testing::Values(Where::same_process, Where::child_process),
                         where_name);

// Locks of one handle merge, and unlock frees exactly what it names.
TEST(RegionLockOneHandle, MergesAndUnlocksExactly) {
  TempDir dir;
  const std::string path = dir.file("merge.dat", 64);
  SharedFile one, other;
  ASSERT_EQ(one.open(path, Access::read_write, Sharing::deny_none), OpenResult::ok);
  ASSERT_EQ(other.open(path, Access::read_write, Sharing::deny_none), OpenResult::ok);
  ASSERT_TRUE(one.lock(0, 10));
  EXPECT_TRUE(one.lock(5, 10));  // overlaps its own lock: granted
  ASSERT_TRUE(one.unlock(0, 10));
  EXPECT_FALSE(other.lock(10, 5));
  EXPECT_TRUE(other.lock(0, 10));
}

// Ranges that would reach the sharing bytes, or mean "to the end of the
// file", are refused and leave nothing locked.
TEST(RegionLockOneHandle, RefusesBadRanges) {
  TempDir dir;
  const std::string path = dir.file("bad.dat", 64);
  SharedFile f, other;
  ASSERT_EQ(f.open(path, Access::read_write, Sharing::deny_none), OpenResult::ok);
  ASSERT_EQ(other.open(path, Access::read_write, Sharing::deny_none), OpenResult::ok);
  const struct {
    uint64_t offset, length;
  } bad[] = {{0, 0}, {10, 0}, {kLockArea - 10, 11}, {kLockArea, 1}, {UINT64_MAX, 2}};
  for (const auto& r : bad) {
    EXPECT_FALSE(f.lock(r.offset, r.length)) << r.offset << '+' << r.length;
    EXPECT_FALSE(f.unlock(r.offset, r.length)) << r.offset << '+' << r.length;
  }
  EXPECT_TRUE(other.lock(0, kLockArea));
  // Opens still work: nothing reached the guard or the deny bytes.
  SharedFile third;
  EXPECT_EQ(third.open(path, Access::read_write, Sharing::deny_none), OpenResult::ok);
}

enum class Ending { close_handles, exit, sigkill };

class Release : public ::testing::TestWithParam<Ending> {};

std::string ending_name(const ::testing::TestParamInfo<Ending>& info) {
  switch (info.param) {
    case Ending::close_handles: return "Close";
    case Ending::exit: return "Exit";
    case Ending::sigkill: break;
  }
  return "Sigkill";
}

void PrintTo(Ending ending, std::ostream* os) {
  *os << ending_name(::testing::TestParamInfo<Ending>(ending, 0));
}

// A child holds a deny-all open with a lock on one file and a shared open
// with a lock on another. However it lets go, nothing stays behind: the next
// open and locks are granted at the first attempt.
TEST_P(Release, NothingStale) {
  TempDir dir;
  const std::string all = dir.file("deny-all.dat", 64);
  const std::string shared = dir.file("shared.dat", 64);
  SharedFile ha, hs;
  Peer holder(Where::child_process, [&](int request) {
    if (request == 0)
      return ha.open(all, Access::read_write, Sharing::deny_read_write) == OpenResult::ok &&
             ha.lock(0, 16) &&
             hs.open(shared, Access::read_write, Sharing::deny_none) == OpenResult::ok &&
             hs.lock(0, 16);
    ha.close();
    hs.close();
    return true;
  });
  ASSERT_EQ(holder.ask(0), 1);
  SharedFile pa, ps;
  ASSERT_EQ(pa.open(all, Access::read, Sharing::deny_none), OpenResult::conflict);
  ASSERT_EQ(ps.open(shared, Access::read_write, Sharing::deny_none), OpenResult::ok);
  ASSERT_FALSE(ps.lock(0, 16));

  switch (GetParam()) {
    case Ending::close_handles: ASSERT_EQ(holder.ask(1), 1); break;
    case Ending::exit: ASSERT_TRUE(holder.end()); break;
    case Ending::sigkill: holder.kill(); break;
  }
  EXPECT_EQ(pa.open(all, Access::read_write, Sharing::deny_read_write), OpenResult::ok);
  EXPECT_TRUE(pa.lock(0, 16));
  EXPECT_TRUE(ps.lock(0, 16));
}

INSTANTIATE_TEST_SUITE_P(, Release,
                         ::testing::Values(Ending::close_handles, Ending::exit, Ending::sigkill),
                         ending_name);

}  // namespace
}  // namespace pbtest
