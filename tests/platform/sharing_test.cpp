// Sharing modes: which opens may be held together, what a handle may do with
// its access, and what open refuses outright.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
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

// Uses a newly opened handle as its access allows and checks that it is
// refused the rest. `mark` tells this write from the ones before it.
void exercise(SharedFile& f, const std::string& path, Access access, uint8_t mark) {
  const bool reads = access != Access::write;
  const bool writes = access != Access::read;
  std::array<uint8_t, 8> got{};
  EXPECT_EQ(f.read_at(4, got), reads);
  if (reads) {
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), raw_read(path, 4, 8));
  }
  std::array<uint8_t, 8> out{};
  out.fill(mark);
  EXPECT_EQ(f.write_at(16, out), writes);
  if (writes) {
    EXPECT_EQ(raw_read(path, 16, 8), std::vector<uint8_t>(out.begin(), out.end()));
  }
}

class SharingTable : public ::testing::TestWithParam<Where> {};

// Every pair of modes, the first held by a peer handle (here or in a child),
// the second tried here; a granted second open is then really used.
TEST_P(SharingTable, EveryPairOfModes) {
  TempDir dir;
  const std::string path = dir.file("table.dat", 64);
  SharedFile first;
  Peer holder(GetParam(), [&](int mode) { return static_cast<int>(open_mode(first, path, mode)); });
  for (int row = 0; row < kModeCount; ++row) {
    ASSERT_EQ(static_cast<OpenResult>(holder.ask(row)), OpenResult::ok) << kModes[row].name;
    for (int col = 0; col < kModeCount; ++col) {
      SCOPED_TRACE(std::string("held ") + kModes[row].name + ", then " + kModes[col].name);
      SharedFile second;
      EXPECT_EQ(open_mode(second, path, col),
                may_coexist(row, col) ? OpenResult::ok : OpenResult::conflict);
      const auto mark = static_cast<uint8_t>(row * kModeCount + col + 1);
      if (second.is_open()) exercise(second, path, kModes[col].access, mark);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, SharingTable,
                         ::testing::Values(Where::same_process, Where::child_process),
                         where_name);

// A file this user may not write opens read-only for read access, and the
// claims of such a handle (made under a shared guard) bind both ways.
TEST(ReadOnlyFile, OpensForReadingUnderTheSameRules) {
  // Root reads and writes every file; only a second, unprivileged user shows
  // the refusal.
  ASSERT_EQ(::geteuid(), 0u) << "this test needs root, to become an unprivileged user: run it as root";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.file("readonly.dat", 64);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

  enum Request { kDrop = 100, kUse };
  constexpr int kReadOk = 1, kLockRefused = 2;
  SharedFile theirs;
  Peer reader(Where::child_process, [&](int request) {
    if (request == kDrop) return drop_privileges() ? 0 : 1;
    if (request == kUse) {
      std::array<uint8_t, 4> got{};
      return (theirs.read_at(0, got) ? kReadOk : 0) | (theirs.lock(0, 4) ? 0 : kLockRefused);
    }
    return static_cast<int>(open_mode(theirs, path, request));
  });
  ASSERT_EQ(reader.ask(kDrop), 0);

  for (int mode = kReadModes; mode < kModeCount; ++mode)
    EXPECT_EQ(static_cast<OpenResult>(reader.ask(mode)), OpenResult::failed) << kModes[mode].name;

  for (int row = 0; row < kModeCount; ++row) {
    SharedFile mine;
    ASSERT_EQ(open_mode(mine, path, row), OpenResult::ok);
    for (int col = 0; col < kReadModes; ++col)
      EXPECT_EQ(static_cast<OpenResult>(reader.ask(col)),
                may_coexist(row, col) ? OpenResult::ok : OpenResult::conflict)
          << "held here " << kModes[row].name << ", read-only " << kModes[col].name;
  }
  for (int row = 0; row < kReadModes; ++row) {
    ASSERT_EQ(static_cast<OpenResult>(reader.ask(row)), OpenResult::ok);
    for (int col = 0; col < kModeCount; ++col) {
      SharedFile mine;
      EXPECT_EQ(open_mode(mine, path, col),
                may_coexist(row, col) ? OpenResult::ok : OpenResult::conflict)
          << "held read-only " << kModes[row].name << ", here " << kModes[col].name;
    }
  }
  EXPECT_EQ(reader.ask(kUse), kReadOk | kLockRefused);
}

// The claim belongs to the open, whichever handle object carries it; opening
// another file through a handle lets go of the first.
TEST(Handle, ClaimFollowsMovesAndReopen) {
  TempDir dir;
  const std::string path = dir.file("a.dat", 16);
  const std::string other = dir.file("b.dat", 16);
  SharedFile probe;

  SharedFile a;
  ASSERT_EQ(a.open(path, Access::read_write, Sharing::deny_read_write), OpenResult::ok);
  SharedFile b(std::move(a));
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(probe.open(path, Access::read, Sharing::deny_none), OpenResult::conflict);
  SharedFile c;
  c = std::move(b);
  EXPECT_FALSE(b.is_open());
  EXPECT_EQ(probe.open(path, Access::read, Sharing::deny_none), OpenResult::conflict);

  ASSERT_EQ(c.open(other, Access::read, Sharing::deny_read_write), OpenResult::ok);
  EXPECT_EQ(probe.open(path, Access::read, Sharing::deny_none), OpenResult::ok);
  EXPECT_EQ(probe.open(other, Access::read, Sharing::deny_none), OpenResult::conflict);
  c = SharedFile();
  EXPECT_EQ(probe.open(other, Access::read, Sharing::deny_none), OpenResult::ok);
}

TEST(Refusals, MissingFileIsReportedAndNotCreated) {
  TempDir dir;
  for (const std::string& path : {dir.path() + "/absent.dat", dir.path() + "/absent/x.dat"}) {
    for (int mode = 0; mode < kModeCount; ++mode) {
      SharedFile f;
      EXPECT_EQ(open_mode(f, path, mode), OpenResult::missing) << path << ' ' << kModes[mode].name;
      EXPECT_FALSE(f.is_open());
    }
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Refusals, NotARegularFile) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {dir.path(), fifo}) {
    for (int mode = 0; mode < kModeCount; ++mode) {
      SharedFile f;
      EXPECT_EQ(open_mode(f, path, mode), OpenResult::failed) << path << ' ' << kModes[mode].name;
    }
  }
}

// Writes stay within the file, reads must find every byte they ask for, and
// locks far beyond the end leave the size alone.
TEST(Refusals, NothingGrowsTheFile) {
  TempDir dir;
  constexpr uint64_t kSize = 64;
  const std::string path = dir.file("fixed.dat", kSize);
  SharedFile f;
  ASSERT_EQ(f.open(path, Access::read_write, Sharing::deny_none), OpenResult::ok);

  struct Transfer {
    uint64_t offset;
    size_t length;
    bool granted;
  };
  const Transfer transfers[] = {
      {0, kSize, true},      {kSize - 4, 4, true}, {kSize, 0, true},
      {kSize - 3, 4, false}, {kSize, 1, false},    {UINT64_MAX - 1, 4, false},
  };
  for (const Transfer& t : transfers) {
    SCOPED_TRACE("offset " + std::to_string(t.offset) + " length " + std::to_string(t.length));
    std::vector<uint8_t> buf(t.length, 0xEE);
    EXPECT_EQ(f.write_at(t.offset, buf), t.granted);
    EXPECT_EQ(f.read_at(t.offset, buf), t.granted);
    EXPECT_EQ(f.size(), static_cast<int64_t>(kSize));
  }
  EXPECT_TRUE(f.lock(1000, 10));
  EXPECT_TRUE(f.lock((uint64_t{1} << 40) - 1, 1));
  EXPECT_EQ(f.size(), static_cast<int64_t>(kSize));
  EXPECT_EQ(std::filesystem::file_size(path), kSize);
}

TEST(Refusals, ClosedHandleDoesNothing) {
  SharedFile f;
  std::array<uint8_t, 1> byte{};
  EXPECT_EQ(f.size(), -1);
  EXPECT_FALSE(f.read_at(0, byte));
  EXPECT_FALSE(f.write_at(0, byte));
  EXPECT_FALSE(f.lock(0, 1));
  EXPECT_FALSE(f.unlock(0, 1));
}

}  // namespace
}  // namespace pbtest
