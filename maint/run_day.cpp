#include "maint/run_day.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace maint {
namespace {

constexpr std::size_t kDayLength = 10;  // "YYYY-MM-DD"

bool is_day(const std::string& text) {
  if (text.size() != kDayLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : std::isdigit(static_cast<unsigned char>(text[i])) == 0)
      return false;
  }
  return true;
}

// Tells the sysop on standard error why the file cannot be used, and ends
// the run before anything is changed.
[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "pbmaint: cannot %s %s, which keeps the date of the last run: %s\n", what,
               kRunDayFile, std::strerror(errno));
  std::exit(1);
}

}  // namespace

std::string today() {
  if (const char* set = std::getenv("PEWBR_TODAY"); set != nullptr && is_day(set)) return set;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d", &local);
  return text.data();
}

// O_NONBLOCK: a FIFO planted at the name must not stall the run.
run_day_file::run_day_file() {
  do fd_ = ::open(kRunDayFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0664);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) give_up("make or open");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) give_up("examine");
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    give_up("use (it is not a regular file)");
  }
  // Room for the date now, so that writing it cannot fail for want of space.
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(kDayLength + 1)) != 0 &&
      errno != EOPNOTSUPP)
    give_up("make room in");
}

run_day_file::~run_day_file() { ::close(fd_); }

std::string run_day_file::recorded() const {
  std::array<char, 32> got{};
  const ssize_t n = ::pread(fd_, got.data(), got.size(), 0);
  if (n != static_cast<ssize_t>(kDayLength + 1) || got[kDayLength] != '\n') return "";
  const std::string day(got.data(), kDayLength);
  return is_day(day) ? day : "";
}

}  // namespace maint
