// Presence marks: doors counted while they live, a reset's hold keeping new
// doors out, and marks that block no open or region lock.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/platform/support.h"

namespace pbtest {
namespace {

using platform::HoldResult;
using platform::LockHolder;
using platform::MarkResult;

constexpr int kMark = 1;

// A door in a child process: marks itself present when asked.
Peer door(const std::string& path, LockHolder& mark) {
  return Peer(Where::child_process, [&path, &mark](int) {
    return static_cast<int>(platform::mark_presence(path, mark));
  });
}

TEST(Presence, DoorsAreCountedWhileTheyLive) {
  TempDir dir;
  const std::string path = dir.file("pewbr.dat", 64);
  LockHolder m1, m2, m3;
  Peer a = door(path, m1);
  Peer b = door(path, m2);
  Peer c = door(path, m3);
  EXPECT_EQ(platform::doors_present(path), 0);
  for (Peer* p : {&a, &b, &c}) ASSERT_EQ(p->ask(kMark), static_cast<int>(MarkResult::marked));
  EXPECT_EQ(platform::doors_present(path), 3);
  b.kill();  // a door killed mid-visit leaves no mark behind
  EXPECT_EQ(platform::doors_present(path), 2);
  EXPECT_TRUE(a.end());
  EXPECT_EQ(platform::doors_present(path), 1);
  LockHolder hold;
  EXPECT_EQ(platform::hold_out_doors(path, hold), HoldResult::conflict);
  EXPECT_FALSE(hold.held());
  EXPECT_TRUE(c.end());
  EXPECT_EQ(platform::doors_present(path), 0);
  EXPECT_EQ(platform::hold_out_doors(path, hold), HoldResult::held);
  std::vector<uint8_t> data;
  for (uint64_t i = 0; i < 64; ++i) data.push_back(pattern(i));
  EXPECT_EQ(raw_read(path, 0, 64), data);
}

TEST(Presence, AHeldGameKeepsDoorsOutAndIsNotCountedAsDoors) {
  TempDir dir;
  const std::string path = dir.file("pewbr.dat", 64);
  LockHolder hold;
  ASSERT_EQ(platform::hold_out_doors(path, hold), HoldResult::held);
  LockHolder mark;
  EXPECT_EQ(platform::mark_presence(path, mark), MarkResult::busy);
  EXPECT_FALSE(mark.held());
  EXPECT_EQ(platform::doors_present(path), 0);
  LockHolder second;
  EXPECT_EQ(platform::hold_out_doors(path, second), HoldResult::conflict);
  hold.release();
  EXPECT_EQ(platform::mark_presence(path, mark), MarkResult::marked);
  EXPECT_EQ(platform::doors_present(path), 1);
}

// A reset puts a new file in place while it holds the old one; a door that
// opened the old one before must mark the new one, where the next reset
// looks.
TEST(Presence, AMarkIsTakenOnTheFileNowInPlace) {
  TempDir dir;
  const std::string path = dir.file("pewbr.dat", 64);
  const std::string fresh = dir.file("fresh.dat", 64);
  LockHolder hold;
  ASSERT_EQ(platform::hold_out_doors(path, hold), HoldResult::held);
  ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
  hold.release();  // the old file: marks on it guard nothing now
  LockHolder mark;
  EXPECT_EQ(platform::mark_presence(path, mark), MarkResult::marked);
  EXPECT_EQ(platform::doors_present(path), 1);
  EXPECT_EQ(platform::hold_out_doors(path, hold), HoldResult::conflict);
}

TEST(Presence, MarksBlockNoOpenAndNoRegionLock) {
  TempDir dir;
  const std::string path = dir.file("pewbr.dat", 64);
  LockHolder mark;
  ASSERT_EQ(platform::mark_presence(path, mark), MarkResult::marked);
  for (int mode = 0; mode < kModeCount; ++mode) {
    platform::SharedFile f;
    ASSERT_EQ(open_mode(f, path, mode), platform::OpenResult::ok) << kModes[mode].name;
    if (kModes[mode].access != platform::Access::read) {
      EXPECT_TRUE(f.lock(0, 64)) << kModes[mode].name;
    }
  }
}

TEST(Presence, NoPlayerFileNeedsNoHoldAndMarksNothing) {
  TempDir dir;
  const std::string path = dir.path() + "/pewbr.dat";
  LockHolder hold;
  EXPECT_EQ(platform::hold_out_doors(path, hold), HoldResult::held);
  EXPECT_FALSE(hold.held());
  EXPECT_EQ(platform::doors_present(path), 0);
  LockHolder mark;
  EXPECT_EQ(platform::mark_presence(path, mark), MarkResult::unusable);
  EXPECT_TRUE(dir.entries().empty());
}

// Slot marks: two doors of one player share a slot's mark; the maintenance
// run's hold of that slot is refused while any is marked and shuts out new
// marks while it lasts; other slots and presence marks are untouched.
TEST(SlotMarks, AMarkedSlotCannotBeHeldAndAHeldSlotCannotBeMarked) {
  TempDir dir;
  const std::string path = dir.file("pewbr.dat", 64);
  LockHolder first, second, hold;
  ASSERT_EQ(platform::mark_slot(path, 3, first), MarkResult::marked);
  ASSERT_EQ(platform::mark_slot(path, 3, second), MarkResult::marked);
  EXPECT_FALSE(platform::hold_slot(path, 3, hold));
  first.release();
  EXPECT_FALSE(platform::hold_slot(path, 3, hold));
  EXPECT_EQ(platform::doors_present(path), 0);
  second.release();
  ASSERT_TRUE(platform::hold_slot(path, 3, hold));
  LockHolder late;
  EXPECT_EQ(platform::mark_slot(path, 3, late), MarkResult::busy);
  EXPECT_FALSE(late.held());
  EXPECT_EQ(platform::mark_slot(path, 4, late), MarkResult::marked);
  LockHolder presence;
  EXPECT_EQ(platform::mark_presence(path, presence), MarkResult::marked);
  hold.release();
  EXPECT_EQ(platform::mark_slot(path, 3, first), MarkResult::marked);
  EXPECT_EQ(platform::mark_slot(path, 256, second), MarkResult::unusable);
}

}  // namespace
}  // namespace pbtest
