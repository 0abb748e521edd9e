#pragma once
// Helpers for the shared-file tests: temporary directories, the sharing
// modes with their expected compatibility, and a peer that holds handles in
// this process or in a forked child.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shared_file.h"

namespace platform {
void PrintTo(OpenResult r, std::ostream* os);
}

namespace pbtest {

// A fresh directory under the system temporary directory, removed with all
// its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Creates `name` holding `size` bytes of pattern() and returns its path.
  std::string file(const std::string& name, size_t size) const;
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

uint8_t pattern(uint64_t offset);
// Reads straight from the file, bypassing SharedFile; empty on error.
std::vector<uint8_t> raw_read(const std::string& path, uint64_t offset, size_t length);
// Becomes the unprivileged user 65534, so that permission bits apply.
bool drop_privileges();

struct Mode {
  platform::Access access;
  platform::Sharing sharing;
  const char* name;
};
constexpr int kModeCount = 9;
// Read-access modes come first, so modes 0..kReadModes-1 need no write access.
constexpr int kReadModes = 3;
extern const Mode kModes[kModeCount];
// Whether a second open in mode `second` is granted beside a held `first`.
bool may_coexist(int first, int second);
platform::OpenResult open_mode(platform::SharedFile& f, const std::string& path, int mode);

enum class Where { same_process, child_process };
// Names the instances of a test parameterised on Where.
std::string where_name(const ::testing::TestParamInfo<Where>& info);
void PrintTo(Where where, std::ostream* os);

// Answers requests through `act`, either right here or in a forked child that
// keeps whatever `act` took (handles, locks) until it ends or is killed. The
// child closes every descriptor it inherited, so it shares no open file
// description with this process.
class Peer {
 public:
  using Act = std::function<int(int request)>;
  static constexpr int kGone = -1000;  // the child died or stopped answering

  Peer(Where where, Act act);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  int ask(int request);
  // Child only: lets it exit normally; true when it exited with status 0.
  bool end();
  // Child only: SIGKILL, then reaps it.
  void kill();

 private:
  Act act_;
  pid_t pid_ = -1;
  int sock_ = -1;
};

}  // namespace pbtest
