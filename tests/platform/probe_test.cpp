// The start-up probe of lock support.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/platform/support.h"

namespace pbtest {
namespace {

TEST(LocksHonoured, TrueOnATempDirWhichItLeavesAsItWas) {
  TempDir dir;
  const std::string kept = dir.file("kept.dat", 8);
  EXPECT_TRUE(platform::locks_honoured(dir.path()));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.dat"});
  std::vector<uint8_t> original;
  for (uint64_t i = 0; i < 8; ++i) original.push_back(pattern(i));
  EXPECT_EQ(raw_read(kept, 0, 8), original);
}

TEST(LocksHonoured, FalseWhenNoProbeFileCanBeMade) {
  TempDir dir;
  EXPECT_FALSE(platform::locks_honoured(dir.path() + "/absent"));
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace pbtest
