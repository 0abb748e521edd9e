// The start-up probe of lock support: it works on an existing data file,
// needs no writable directory and creates nothing.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shared_file.h"
#include "tests/platform/support.h"

namespace pbtest {
namespace {

using platform::LockSupport;

std::vector<uint8_t> original(size_t size) {
  std::vector<uint8_t> bytes;
  for (uint64_t i = 0; i < size; ++i) bytes.push_back(pattern(i));
  return bytes;
}

// The game directory is read-only, the data file writable: the probe passes
// and leaves the directory and the file as they were. An unprivileged child
// makes the permission bits bind even when the tests run as root.
TEST(ProbeLocks, HonouredInAReadOnlyDirectoryWhichItLeavesAsItWas) {
  TempDir dir;
  const std::string kept = dir.file("kept.dat", 8);
  ASSERT_EQ(::chmod(kept.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  Peer prober(::geteuid() == 0 ? Where::child_process : Where::same_process, [&](int) {
    if (::geteuid() == 0 && !drop_privileges()) return -1;
    // Shows that the directory is read-only for the probe.
    if (::access(dir.path().c_str(), W_OK) == 0) return -2;
    return static_cast<int>(platform::probe_locks(kept).support);
  });
  EXPECT_EQ(prober.ask(0), static_cast<int>(LockSupport::honoured));
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.dat"});
  EXPECT_EQ(raw_read(kept, 0, 8), original(8));
}

// Doors starting at the same moment probe the same byte: a probe that meets
// another's lock must not take it for broken locks.
TEST(ProbeLocks, ProbesAtOnceAllPass) {
  TempDir dir;
  const std::string path = dir.file("pewbr.dat", 64);
  constexpr int kProbers = 4;
  constexpr int kRounds = 500;
  std::vector<pid_t> probers;
  for (int i = 0; i < kProbers; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int round = 0; round < kRounds; ++round)
        if (platform::probe_locks(path).support != LockSupport::honoured) ::_exit(1);
      ::_exit(0);
    }
    probers.push_back(pid);
  }
  for (const pid_t pid : probers) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(raw_read(path, 0, 64), original(64));
}

TEST(ProbeLocks, AFileThatCannotBeOpenedIsLeftToItsOwnCheck) {
  TempDir dir;
  const auto probe = platform::probe_locks(dir.path() + "/absent.dat");
  EXPECT_EQ(probe.support, LockSupport::untested);
  EXPECT_NE(probe.cause.find("absent.dat"), std::string::npos) << probe.cause;
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace pbtest
