#include "maint/run_day.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace maint {
namespace {

// "YYYY-MM-DD\n"
std::string line_of(const std::string& day) { return day + "\n"; }

}  // namespace

void cannot_keep_day(const char* what) {
  std::fprintf(stderr, "pbmaint: cannot %s %s, which keeps the date of the last run: %s\n", what,
               kRunDayFile, std::strerror(errno));
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d", &local);
  return text.data();
}

run_day_file::run_day_file() {
  do fd_ = ::open(kRunDayFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0664);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    cannot_keep_day("make or open");
    std::exit(1);
  }
}

run_day_file::~run_day_file() { ::close(fd_); }

// Anything but the exact line, a damaged file included, is another day.
bool run_day_file::ran_on(const std::string& day) const {
  const std::string want = line_of(day);
  std::array<char, 32> got{};
  const ssize_t n = ::pread(fd_, got.data(), got.size(), 0);
  return n == static_cast<ssize_t>(want.size()) && want.compare(0, want.size(), got.data(), n) == 0;
}

bool run_day_file::record(const std::string& day) {
  const std::string line = line_of(day);
  return ::pwrite(fd_, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) &&
         ::ftruncate(fd_, static_cast<off_t>(line.size())) == 0;
}

}  // namespace maint
