#include "tools/league/outbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/timing.h"
#include "tools/league/files.h"

namespace league {
namespace {

// The mailer holds a node's busy flag for a session; a flag older than a
// session is left by a crash, and the sysop must look (binkd's kill-old-bsy).
constexpr int kBusyWaitMs = 100;
constexpr int kBusyAttempts = 600;

std::string node_base(const config& cfg, const address& to) {
  char base[16];
  std::snprintf(base, sizeof base, "%04x%04x", static_cast<unsigned>(to.net), static_cast<unsigned>(to.node));
  return cfg.outbound + "/" + base;
}

// Takes the node's busy flag, waiting while the mailer is in a session.
std::string take_busy_flag(const std::string& base) {
  const std::string flag = base + ".bsy";
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    const int fd = ::open(flag.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::write(fd, pid.data(), pid.size()) < 0) {
        // The flag works by its existence; its text only helps the sysop.
      }
      ::close(fd);
      return flag;
    }
    if (errno != EEXIST) fail_errno("cannot make the busy flag " + flag);
    platform::retry_wait_ms(kBusyWaitMs);
  }
  fail("the busy flag " + flag + " stayed in place for a minute; if no mailer session is running, remove it");
}

// True when the flow file is empty or ends its last line.
bool ends_line(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size == 0) return true;
  char last = '\n';
  return ::pread(fd, &last, 1, st.st_size - 1) == 1 && last == '\n';
}

bool append_line(const std::string& flow, const std::string& line) {
  const int fd = ::open(flow.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string text = (ends_line(fd) ? "" : "\n") + line + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

std::string packet_name(const address& from, const address& to, uint64_t sequence) {
  auto dotted = [](const address& a) {
    return std::to_string(a.zone) + "." + std::to_string(a.net) + "." + std::to_string(a.node);
  };
  return kPacketPrefix + dotted(from) + "-" + dotted(to) + "-" + std::to_string(sequence) + ".pbl";
}

void send_file(const config& cfg, const address& to, flavour how, const std::string& name,
               std::span<const uint8_t> bytes) {
  if (!write_whole(cfg.outbound, name, bytes, 0644))
    fail_errno("cannot write " + name + " into the outbound directory " + cfg.outbound);
  const std::string base = node_base(cfg, to);
  const std::string flag = take_busy_flag(base);
  const std::string flow = base + (how == flavour::hold ? ".hlo" : ".flo");
  const bool ok = append_line(flow, "^" + cfg.outbound + "/" + name);
  const int cause = errno;
  ::unlink(flag.c_str());
  errno = cause;
  if (!ok) fail_errno("cannot write the flow file " + flow);
}

}  // namespace league
