/*
 * Calls write until every byte is out and retries on EINTR. A write of zero bytes is reported as
 * ENOSPC, so errno is set on each false return.
 */
#include "platform/whole_write.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool write_all(int fd, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform
