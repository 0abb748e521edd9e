/*
 * Replaces a file whole through a synced temporary file and a rename, then syncs the directory.
 * Also holds the two helpers that print a "pbleague:" line to standard error and exit with status
 * 1.
 */
#include "tools/league/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/journal.h"
#include "platform/whole_write.h"

namespace league {
bool write_whole(const std::string& dir, const std::string& name, std::span<const uint8_t> bytes,
                 unsigned mode) {
  std::string temp = dir + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: never an old file or a link
  if (fd < 0) return false;
  // fchmod sets the requested mode, because mkostemp creates the file as 0600.
  bool ok = ::fchmod(fd, mode) == 0 && platform::write_all(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  std::string error;
  if (ok && ::rename(temp.c_str(), (dir + "/" + name).c_str()) == 0) return platform::journal::sync_directory(dir, error);
  // errno is saved so that unlink's own errno does not replace the cause the caller reports.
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
