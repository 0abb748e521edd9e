#include "tools/league/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace league {
namespace {

bool write_all(int fd, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool sync_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool write_whole(const std::string& dir, const std::string& name, std::span<const uint8_t> bytes,
                 unsigned mode) {
  std::string temp = dir + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: never an old file or a link
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), (dir + "/" + name).c_str()) == 0) return sync_dir(dir);
  const int cause = errno;
  ::unlink(temp.c_str());
  errno = cause;
  return false;
}

void fail_errno(const std::string& what) {
  std::fprintf(stderr, "pbleague: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void fail(const std::string& what) {
  std::fprintf(stderr, "pbleague: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace league
