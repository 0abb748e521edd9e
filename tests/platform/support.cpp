/*
 * Implements the test helpers declared in support.h. TempDir makes a private directory whose files
 * are filled with pattern() bytes, so raw_read can check SharedFile transfers against known
 * contents. kModes and kBeside give the nine access/sharing modes and the expected result for
 * every held/second pair. Peer either calls its Act directly or forks a child that serves int
 * requests over a socketpair until end() closes the parent's socket, which ends the child.
 */
#include "tests/platform/support.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace platform {

// Lets gtest print an OpenResult by name; a value outside the four known ones falls through and
// prints as a number.
void PrintTo(OpenResult r, std::ostream* os) {
  switch (r) {
    case OpenResult::ok: *os << "ok"; return;
    case OpenResult::conflict: *os << "conflict"; return;
    case OpenResult::missing: *os << "missing"; return;
    case OpenResult::failed: *os << "failed"; return;
  }
  *os << "OpenResult(" << static_cast<int>(r) << ")";
}

}  // namespace platform

namespace pbtest {

using platform::Access;
using platform::OpenResult;
using platform::Sharing;

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "pewbr-platform-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's own buffer.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Uses the error_code overload, so a failed removal is ignored and the destructor cannot throw.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name, size_t size) const {
  const std::string p = path_ + "/" + name;
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = pattern(i);
  // O_EXCL makes an existing name fail, so the call throws instead of reusing old contents.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // A short write counts as failure; the descriptor is closed before any throw.
  const bool written =
      fd >= 0 && ::write(fd, bytes.data(), size) == static_cast<ssize_t>(size);
  if (fd >= 0) ::close(fd);
  if (!written) throw std::runtime_error("cannot make " + p);
  return p;
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_))
    names.push_back(e.path().filename().string());
  return names;
}

// The offset is truncated to a byte, e.g. offset 40 gives 283, stored as 27.
uint8_t pattern(uint64_t offset) { return static_cast<uint8_t>(offset * 7 + 3); }

std::vector<uint8_t> raw_read(const std::string& path, uint64_t offset, size_t length) {
  std::vector<uint8_t> bytes(length);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
  ::close(fd);
  // A short read, such as one past the end of the file, gives an empty vector rather than partial
  // bytes.
  if (n != static_cast<ssize_t>(length)) return {};
  return bytes;
}

bool drop_privileges() {
  // Groups and gid are changed before uid, because once the uid is dropped the process may no
  // longer change them.
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

const Mode kModes[kModeCount] = {
    {Access::read, Sharing::deny_none, "read/deny-none"},
    {Access::read, Sharing::deny_write, "read/deny-write"},
    {Access::read, Sharing::deny_read_write, "read/deny-all"},
    {Access::write, Sharing::deny_none, "write/deny-none"},
    {Access::write, Sharing::deny_write, "write/deny-write"},
    {Access::write, Sharing::deny_read_write, "write/deny-all"},
    {Access::read_write, Sharing::deny_none, "rw/deny-none"},
    {Access::read_write, Sharing::deny_write, "rw/deny-write"},
    {Access::read_write, Sharing::deny_read_write, "rw/deny-all"},
};

// Row: the open already held; column: the second open, both in kModes order.
// 'o': granted, 'x': conflict. A mode denying write keeps out every open with
// write access, deny-all keeps out everything, and a second open's own mode
// must tolerate the first's access just the same.
const char* const kBeside[kModeCount] = {
    //  r/dn r/dw r/da w/dn w/dw w/da rw/dn rw/dw rw/da
    "ooxooxoox",  // read/deny-none
    "ooxxxxxxx",  // read/deny-write
    "xxxxxxxxx",  // read/deny-all
    "oxxoxxoxx",  // write/deny-none
    "oxxxxxxxx",  // write/deny-write
    "xxxxxxxxx",  // write/deny-all
    "oxxoxxoxx",  // rw/deny-none
    "oxxxxxxxx",  // rw/deny-write
    "xxxxxxxxx",  // rw/deny-all
};

// Example: may_coexist(1, 3) reads row "ooxxxxxxx" at column 3, which is 'x', so write/deny-none
// is refused beside a held read/deny-write.
bool may_coexist(int first, int second) { return kBeside[first][second] == 'o'; }

OpenResult open_mode(platform::SharedFile& f, const std::string& path, int mode) {
  return f.open(path, kModes[mode].access, kModes[mode].sharing);
}

std::string where_name(const ::testing::TestParamInfo<Where>& info) {
  return info.param == Where::same_process ? "SameProcess" : "ChildProcess";
}

void PrintTo(Where where, std::ostream* os) {
  *os << (where == Where::same_process ? "same process" : "child process");
}

namespace {

// The child's loop: one int request in, one int answer out, until the parent
// hangs up. _exit skips destructors: the kernel closes the child's files.
[[noreturn]] void serve(int sock, const Peer::Act& act) {
  // Putting the socket at descriptor 3 lets close_range drop every inherited descriptor above it
  // while keeping stdio.
  if (sock != 3 && ::dup2(sock, 3) != 3) ::_exit(2);
  ::close_range(4, ~0U, 0);
  int request;
  // MSG_WAITALL waits for a whole int; when the parent closes its end, recv returns 0 and the loop
  // ends.
  while (::recv(3, &request, sizeof request, MSG_WAITALL) == sizeof request) {
    const int answer = act(request);
    // MSG_NOSIGNAL turns a vanished parent into a send error instead of SIGPIPE.
    if (::send(3, &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) break;
  }
  ::_exit(0);
}

}  // namespace

Peer::Peer(Where where, Act act) : act_(std::move(act)) {
  if (where == Where::same_process) return;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    throw std::runtime_error("socketpair failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) serve(sv[1], act_);
  ::close(sv[1]);
  sock_ = sv[0];
}

Peer::~Peer() { end(); }

int Peer::ask(int request) {
  // With no child, act_ is called directly; it is empty only after end() has been called on a
  // child peer.
  if (pid_ < 0) return act_ ? act_(request) : kGone;
  int answer;
  if (::send(sock_, &request, sizeof request, MSG_NOSIGNAL) != sizeof request ||
      ::recv(sock_, &answer, sizeof answer, MSG_WAITALL) != sizeof answer)
    return kGone;
  return answer;
}

bool Peer::end() {
  if (pid_ < 0) return false;
  ::close(sock_);
  sock_ = -1;
  int status = 0;
  const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
  pid_ = -1;
  act_ = nullptr;
  return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Peer::kill() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  end();
}

}  // namespace pbtest
