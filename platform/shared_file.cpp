#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/journal.h"
#include "platform/timing.h"

namespace platform {
namespace {

// The sharing bytes sit at 1 TiB, far above any data offset; region locks must
// end at or below it. A lock there does not extend the file.
constexpr uint64_t kLockBase = uint64_t{1} << 40;
constexpr off_t kGuard = static_cast<off_t>(kLockBase);  // held only while claiming
// Each access has a pair of bytes side by side: one claims it, the other
// refuses it to every other open.
constexpr off_t kHasRead = kGuard + 1;
constexpr off_t kDeniesRead = kGuard + 2;
constexpr off_t kHasWrite = kGuard + 3;
constexpr off_t kDeniesWrite = kGuard + 4;
constexpr off_t kSharingBytes = 4;
// Bytes of their own, above the sharing bytes: the start-up probe's, the
// maintenance run's (shared by runs), and one presence byte per door playing
// (nodes are numbered up to 255). A reset's hold spans the run's byte to the
// last presence byte.
constexpr off_t kProbe = kGuard + 8;
constexpr off_t kMaintenance = kGuard + 9;
constexpr off_t kPresence = kGuard + 16;
constexpr int kPresenceBytes = 256;
// One byte per player slot, above the presence bytes: a door's slot mark.
constexpr off_t kSlotMarks = kPresence + kPresenceBytes;
constexpr int kSlotBytes = 256;
constexpr off_t kHoldBytes = kPresence + kPresenceBytes - kMaintenance;

// The guard is held for a handful of system calls, so a busy guard is worth a
// few short waits before the caller is told "conflict" (about 1 ms in all).
constexpr int kGuardTries = 20;
constexpr std::chrono::microseconds kGuardWait{50};
// Most holds are over within a millisecond: a waiter first tries this often,
// this far apart, before it sleeps in the system, where waking it may take
// the scheduler a while.
constexpr int kSoonTries = 4;
constexpr std::chrono::microseconds kSoonWait{100};
// How long a read-only description sleeps between claims while it waits.
constexpr std::chrono::milliseconds kReadOnlyRetry{20};

bool is_conflict(int err) { return err == EAGAIN || err == EACCES; }

struct flock lock_range(short type, off_t start, off_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;  // required by OFD locks
  return fl;
}

// Never F_SETLK: process-owned locks die when any descriptor of the file is
// closed, and never conflict within one process.
bool set_lock(int fd, short type, off_t start, off_t len) {
  struct flock fl = lock_range(type, start, len);
  int rc;
  do rc = ::fcntl(fd, F_OFD_SETLK, &fl);
  while (rc < 0 && errno == EINTR);
  return rc == 0;
}

// Waits in the system until the lock is granted or a signal interrupts.
Blocked set_lock_waiting(int fd, short type, off_t start, off_t len) {
  struct flock fl = lock_range(type, start, len);
  if (::fcntl(fd, F_OFD_SETLKW, &fl) == 0) return Blocked::done;
  return errno == EINTR ? Blocked::interrupted : Blocked::failed;
}

// Tries `attempt` a few times in the first millisecond; true when it worked.
template <class Attempt>
bool soon(Attempt attempt) {
  before_wait();
  for (int tries = 0; tries < kSoonTries; ++tries) {
    std::this_thread::sleep_for(kSoonWait);
    if (attempt()) return true;
  }
  return false;
}

// True when another description holds any lock on [start, start + len). A
// failed query counts as held: nothing is granted that could not be checked.
bool held_elsewhere(int fd, off_t start, off_t len) {
  struct flock fl = lock_range(F_WRLCK, start, len);
  int rc;
  do rc = ::fcntl(fd, F_OFD_GETLK, &fl);
  while (rc < 0 && errno == EINTR);
  return rc < 0 || fl.l_type != F_UNLCK;
}

// Read-write whatever the access, so that any handle can take write locks.
// A file we may only read still opens for read access, read-only, and
// `writable` says which it was.
// O_NONBLOCK keeps a FIFO or device planted at the path from stalling us;
// regular files ignore it. O_NOFOLLOW refuses a symbolic link planted in the
// game directory, which would turn our writes on another file.
int open_existing(const std::string& path, Access access, bool& writable) {
  constexpr int kFlags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | kFlags);
  while (fd < 0 && errno == EINTR);
  writable = fd >= 0;
  if (fd >= 0 || access != Access::read || (errno != EACCES && errno != EROFS)) return fd;
  do fd = ::open(path.c_str(), O_RDONLY | kFlags);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// The size of a regular file, or -1.
int64_t regular_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

// A read-only description cannot hold a write lock, so it takes the guard
// shared: that shuts out exclusive holders but not other read-only openers,
// whence the order of claim().
OpenResult take_guard(int fd, bool writable) {
  for (int tries = 1;; ++tries) {
    if (set_lock(fd, writable ? F_WRLCK : F_RDLCK, kGuard, 1)) return OpenResult::ok;
    if (!is_conflict(errno)) return OpenResult::failed;
    if (tries == kGuardTries) return OpenResult::conflict;
    std::this_thread::sleep_for(kGuardWait);
  }
}

// Each claim is a shared lock on its byte and clashes with its opposite byte
// held by any other description.
struct Claim {
  bool wanted;
  off_t mine;
  off_t opposite;
};

// Calls `f(start, length)` for each run of adjacent sharing bytes in `bytes`
// (bit i stands for kHasRead + i), so that each run costs one system call;
// stops at the first false.
template <class F>
bool each_run(unsigned bytes, F f) {
  for (off_t i = 0; i < kSharingBytes;) {
    if ((bytes >> i & 1u) == 0) {
      ++i;
      continue;
    }
    off_t end = i;
    while (end < kSharingBytes && (bytes >> end & 1u) != 0) ++end;
    if (!f(kHasRead + i, end - i)) return false;
    i = end;
  }
  return true;
}

unsigned bit(off_t byte) { return 1u << (byte - kHasRead); }

// The sharing bytes an open claims (`mine`), those no other open may hold
// (`opposite`), and the pairs it claims whole (`both`), one bit per byte.
// When both bytes of a pair are ours, the pair is also the bytes to test, and
// a write lock on it claims and tests in one step (a writable description
// only).
struct Claims {
  unsigned mine = 0;
  unsigned opposite = 0;
  unsigned both = 0;
};

Claims claims_of(bool writable, Access access, Sharing sharing) {
  const Claim claims[] = {
      {access != Access::write, kHasRead, kDeniesRead},
      {access != Access::read, kHasWrite, kDeniesWrite},
      {sharing == Sharing::deny_read_write, kDeniesRead, kHasRead},
      {sharing != Sharing::deny_none, kDeniesWrite, kHasWrite},
  };
  Claims c;
  for (const Claim& claim : claims)
    if (claim.wanted) {
      c.mine |= bit(claim.mine);
      c.opposite |= bit(claim.opposite);
    }
  const unsigned pairs[] = {bit(kHasRead) | bit(kDeniesRead), bit(kHasWrite) | bit(kDeniesWrite)};
  if (writable)
    for (const unsigned pair : pairs)
      if ((c.mine & pair) == pair) c.both |= pair;
  return c;
}

// Claims first, tests second. Two racing opens each test after their own
// claim, so they cannot both get in. Under the exclusive guard the race is
// moot; without it both may give up, and read-only openers share the guard.
// A claim is refused while another open holds a pair's write lock.
OpenResult claim(int fd, bool writable, Access access, Sharing sharing) {
  const Claims c = claims_of(writable, access, sharing);
  const auto lock_as = [fd](short type) {
    return [fd, type](off_t start, off_t len) { return set_lock(fd, type, start, len); };
  };
  if (!each_run(c.both, lock_as(F_WRLCK)) || !each_run(c.mine & ~c.both, lock_as(F_RDLCK)))
    return is_conflict(errno) ? OpenResult::conflict : OpenResult::failed;
  if (!each_run(c.opposite & ~c.both,
                [&](off_t start, off_t len) { return !held_elsewhere(fd, start, len); }))
    return OpenResult::conflict;
  return OpenResult::ok;
}

// With the guard, one of two racing opens wins, unless both are read-only.
OpenResult claim_under_guard(int fd, bool writable, Access access, Sharing sharing) {
  OpenResult r = take_guard(fd, writable);
  if (r == OpenResult::ok) r = claim(fd, writable, access, sharing);
  if (r == OpenResult::ok && !set_lock(fd, F_UNLCK, kGuard, 1)) r = OpenResult::failed;
  return r;
}

// Deny read and write shuts out every other open: one write lock on all the
// sharing bytes tests and claims in a single step, with no guard.
OpenResult claim_alone(int fd) {
  if (set_lock(fd, F_WRLCK, kHasRead, kSharingBytes)) return OpenResult::ok;
  return is_conflict(errno) ? OpenResult::conflict : OpenResult::failed;
}

// Most opens find nobody in their way and claim without the guard. One that
// meets a conflict may have met another open's passing claim: it withdraws
// its own and tries once more under the guard, which settles such races.
OpenResult claim_sharing(int fd, bool writable, Access access, Sharing sharing) {
  if (writable && sharing == Sharing::deny_read_write) return claim_alone(fd);
  const OpenResult r = claim(fd, writable, access, sharing);
  if (r != OpenResult::conflict) return r;
  if (!set_lock(fd, F_UNLCK, kHasRead, kSharingBytes)) return OpenResult::failed;
  return claim_under_guard(fd, writable, access, sharing);
}

// Sleeps until no other open holds what refused a claim: any lock on a byte
// it may not hold, or a write lock on a byte it claims. Each lock is let go
// as soon as it is granted, so a waiter never stands in anyone's way. A
// read-only description cannot ask for write locks and so cannot tell every
// conflict: it sleeps a few milliseconds instead and tries again.
Blocked wait_claimable(int fd, bool writable, Access access, Sharing sharing) {
  if (!writable) {
    std::this_thread::sleep_for(kReadOnlyRetry);
    return Blocked::done;
  }
  const Claims c = claims_of(writable, access, sharing);
  Blocked b = Blocked::done;
  const auto wait_as = [&](short type) {
    return [&, type](off_t start, off_t len) {
      b = set_lock_waiting(fd, type, start, len);
      return b == Blocked::done && set_lock(fd, F_UNLCK, start, len);
    };
  };
  if (!each_run(c.opposite, wait_as(F_WRLCK)) || !each_run(c.mine & ~c.opposite, wait_as(F_RDLCK)))
    return b == Blocked::done ? Blocked::failed : b;
  return Blocked::done;
}

// Waits out a conflict until `d` has passed: a few quick tries first, then
// sleeping in the system. Deny read and write on a writable description
// waits for its own claim, which the system grants the moment the last
// holder lets go; the other modes wait until the claim could be made, then
// make it.
OpenResult claim_waiting(int fd, bool writable, Access access, Sharing sharing, const deadline& d) {
  if (soon([&] { return claim_sharing(fd, writable, access, sharing) == OpenResult::ok; }))
    return OpenResult::ok;
  if (writable && sharing == Sharing::deny_read_write)
    return block_until(d, [&] { return set_lock_waiting(fd, F_WRLCK, kHasRead, kSharingBytes); })
               ? OpenResult::ok
               : OpenResult::conflict;
  OpenResult r = OpenResult::conflict;
  while (r == OpenResult::conflict && d.left_ms() > 0) {
    // A claim left half made would stand in the way of others while we wait.
    if (!set_lock(fd, F_UNLCK, kHasRead, kSharingBytes)) return OpenResult::failed;
    if (!block_until(d, [&] { return wait_claimable(fd, writable, access, sharing); }))
      return OpenResult::conflict;
    r = claim_sharing(fd, writable, access, sharing);
  }
  return r;
}

// Region locks stay below the sharing bytes. fcntl reads a zero length as
// "to the end of the file and beyond", which no caller means.
bool valid_range(uint64_t offset, uint64_t length) {
  return length > 0 && offset < kLockBase && length <= kLockBase - offset;
}

// pread/pwrite offsets are signed.
bool fits_off_t(uint64_t offset, uint64_t length) {
  constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
  return offset <= kMax && length <= kMax - offset;
}

}  // namespace

SharedFile::SharedFile(SharedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      access_(other.access_),
      alone_(other.alone_),
      size_(other.size_),
      path_(std::move(other.path_)) {}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    access_ = other.access_;
    alone_ = other.alone_;
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

SharedFile::~SharedFile() { close(); }

// On failure the descriptor is closed, which drops the guard and any claim
// made so far in one step.
OpenResult SharedFile::open(const std::string& path, Access access, Sharing sharing, int wait_ms) {
  close();
  bool writable = false;
  const int fd = open_existing(path, access, writable);
  if (fd < 0) return errno == ENOENT ? OpenResult::missing : OpenResult::failed;
  const int64_t size = regular_size(fd);
  OpenResult r = size >= 0 ? claim_sharing(fd, writable, access, sharing) : OpenResult::failed;
  if (r == OpenResult::conflict && wait_ms > 0)
    r = claim_waiting(fd, writable, access, sharing, deadline(wait_ms));
  if (r != OpenResult::ok) {
    ::close(fd);
    return r;
  }
  fd_ = fd;
  access_ = access;
  alone_ = writable && sharing == Sharing::deny_read_write;
  size_ = size;
  path_ = path;
  return r;
}

// The kernel drops every lock of the description with its last descriptor.
// close() is not retried on EINTR: Linux has released the descriptor anyway.
void SharedFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t SharedFile::size() const { return is_open() ? size_ : -1; }

// A handle that holds the file alone has nobody to lock out: no other open
// can exist to take a region lock, so its own would cost a system call for
// nothing.
bool SharedFile::lock(uint64_t offset, uint64_t length, int wait_ms) {
  if (!is_open() || !valid_range(offset, length)) return false;
  if (alone_) return true;
  const auto start = static_cast<off_t>(offset);
  const auto len = static_cast<off_t>(length);
  if (set_lock(fd_, F_WRLCK, start, len)) return true;
  if (!is_conflict(errno) || wait_ms <= 0) return false;
  const deadline d(wait_ms);
  return soon([&] { return set_lock(fd_, F_WRLCK, start, len); }) ||
         block_until(d, [&] { return set_lock_waiting(fd_, F_WRLCK, start, len); });
}

bool SharedFile::unlock(uint64_t offset, uint64_t length) {
  return is_open() && valid_range(offset, length) &&
         (alone_ ||
          set_lock(fd_, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length)));
}

namespace {

// A change that cannot be finished is the sysop's to mend: its cause goes to
// standard error, and the transfer fails like any failed transfer.
bool settled(const std::string& path) {
  std::string error;
  if (journal::settle(path, error)) return true;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
  errno = EIO;
  return false;
}

}  // namespace

bool SharedFile::read_at(uint64_t offset, std::span<uint8_t> buf) const {
  if (!is_open() || access_ == Access::write || !fits_off_t(offset, buf.size())) return false;
  if (!settled(path_)) return false;
  for (size_t done = 0; done < buf.size();) {
    const ssize_t n = ::pread(fd_, buf.data() + done, buf.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the end of the file came first
    done += static_cast<size_t>(n);
  }
  return true;
}

// The size is the one found at the open: nothing in this layer changes the
// size of a file, so the bytes still land inside it.
bool SharedFile::write_at(uint64_t offset, std::span<const uint8_t> buf) {
  if (!is_open() || access_ == Access::read) return false;
  const int64_t end = size();
  if (end < 0 || offset > static_cast<uint64_t>(end) ||
      buf.size() > static_cast<uint64_t>(end) - offset)
    return false;
  if (!settled(path_)) return false;
  for (size_t done = 0; done < buf.size();) {
    const ssize_t n = ::pwrite(fd_, buf.data() + done, buf.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SharedFile::sync() {
  int rc;
  do rc = is_open() ? ::fdatasync(fd_) : -1;
  while (rc < 0 && errno == EINTR);
  return rc == 0;
}

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// A descriptor opened only for locks of its own: read-write, as write locks
// need, and never a FIFO, device or symbolic link planted at the path.
int open_for_locks(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 && regular_size(fd) < 0) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// True while `fd` is still the file at `path`: a reset renames a new game
// into place, and locks on the old one guard nothing.
bool still_at(int fd, const std::string& path) {
  struct stat open_st {};
  struct stat path_st {};
  return ::fstat(fd, &open_st) == 0 && ::stat(path.c_str(), &path_st) == 0 &&
         open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

// A lock refused for any reason but a conflict: the filesystem does not do
// open file description locks (EINVAL), or not at offsets this high, or has
// no lock service (ENOLCK).
std::string no_locks_cause(const std::string& path, int err) {
  return path + ": locks are refused (" + errno_text(err) + ")";
}

// One description's write lock must shut out another's. A conflict on the
// first lock is another door's probe at this very moment, which shows that
// locks work as well.
LockProbe second_lock_refused(const std::string& path, int a, int b) {
  if (!set_lock(a, F_WRLCK, kProbe, 1)) {
    if (is_conflict(errno)) return {LockSupport::honoured, ""};
    return {LockSupport::broken, no_locks_cause(path, errno)};
  }
  if (set_lock(b, F_WRLCK, kProbe, 1))
    return {LockSupport::broken,
            path + ": a second open was granted a lock that the first one holds"};
  if (!is_conflict(errno)) return {LockSupport::broken, no_locks_cause(path, errno)};
  return {LockSupport::honoured, ""};
}

// A door's mark is a lock on one byte; a reset's hold spans them all.
bool door_mark_at(int fd, off_t byte) {
  struct flock fl = lock_range(F_WRLCK, byte, 1);
  int rc;
  do rc = ::fcntl(fd, F_OFD_GETLK, &fl);
  while (rc < 0 && errno == EINTR);
  return rc == 0 && fl.l_type != F_UNLCK && fl.l_len == 1;
}

}  // namespace

LockProbe probe_locks(const std::string& path) {
  LockHolder a(open_for_locks(path));
  if (!a.held()) return {LockSupport::untested, path + ": " + errno_text(errno)};
  LockHolder b(open_for_locks(path));
  if (!b.held()) return {LockSupport::untested, path + ": " + errno_text(errno)};
  return second_lock_refused(path, a.fd(), b.fd());
}

LockHolder::LockHolder(LockHolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockHolder& LockHolder::operator=(LockHolder&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockHolder::~LockHolder() { release(); }

void LockHolder::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

// Takes the first of `count` bytes from `first` that a lock of `type` gets.
MarkResult mark_byte(const std::string& path, LockHolder& mark, short type, off_t first,
                     int count) {
  LockHolder fd(open_for_locks(path));
  if (!fd.held()) return MarkResult::unusable;
  for (int k = 0; k < count; ++k) {
    if (set_lock(fd.fd(), type, first + k, 1)) {
      if (!still_at(fd.fd(), path)) return MarkResult::busy;
      mark = std::move(fd);
      return MarkResult::marked;
    }
    if (!is_conflict(errno)) return MarkResult::unusable;
  }
  return MarkResult::busy;
}

}  // namespace

MarkResult mark_slot(const std::string& path, int slot, LockHolder& mark) {
  if (slot < 0 || slot >= kSlotBytes) return MarkResult::unusable;
  LockHolder fd(open_for_locks(path));
  if (!fd.held()) return MarkResult::unusable;
  if (!set_lock(fd.fd(), F_RDLCK, kSlotMarks + slot, 1))
    return is_conflict(errno) ? MarkResult::busy : MarkResult::unusable;
  if (!still_at(fd.fd(), path)) return MarkResult::busy;
  mark = std::move(fd);
  return MarkResult::marked;
}

bool hold_slot(const std::string& path, int slot, LockHolder& hold) {
  if (slot < 0 || slot >= kSlotBytes) return false;
  LockHolder fd(open_for_locks(path));
  if (!fd.held() || !set_lock(fd.fd(), F_WRLCK, kSlotMarks + slot, 1)) return false;
  hold = std::move(fd);
  return true;
}

MarkResult mark_presence(const std::string& path, LockHolder& mark) {
  return mark_byte(path, mark, F_WRLCK, kPresence, kPresenceBytes);
}

MarkResult mark_maintenance(const std::string& path, LockHolder& mark) {
  return mark_byte(path, mark, F_RDLCK, kMaintenance, 1);
}

int doors_present(const std::string& path) {
  LockHolder fd(open_for_locks(path));
  int present = 0;
  if (fd.held())
    for (int k = 0; k < kPresenceBytes; ++k) present += door_mark_at(fd.fd(), kPresence + k);
  return present;
}

HoldResult hold_out_doors(const std::string& path, LockHolder& hold) {
  LockHolder fd(open_for_locks(path));
  // No regular file there: no door can have marked it.
  if (!fd.held())
    return errno == ENOENT || errno == EISDIR || errno == EINVAL || errno == ELOOP
               ? HoldResult::held
               : HoldResult::failed;
  if (!set_lock(fd.fd(), F_WRLCK, kMaintenance, kHoldBytes))
    return is_conflict(errno) ? HoldResult::conflict : HoldResult::failed;
  if (!still_at(fd.fd(), path)) return HoldResult::conflict;
  hold = std::move(fd);
  return HoldResult::held;
}

}  // namespace platform
