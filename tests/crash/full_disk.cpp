// The changes on a full disk: the game is copied onto a small tmpfs of its
// own, a filler file takes every free byte (or all but 16 KiB, room for a
// few small files and not for all), and the change runs. Nothing may
// be half-applied: after the filler is gone and the next program has run,
// the game is in the state before or after the change; a change not made is
// reported on standard error, and pbmaint and pbreset then exit with status
// 1. (A change that needs no new room, such as a door's record written in
// place, may still be made.)

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/journal.h"
#include "tests/crash/crash_support.h"

namespace crash {
namespace {

namespace fs = std::filesystem;

// A tmpfs of `size` mounted on a new directory, unmounted and removed at the
// end.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) {
    std::string tmpl = (fs::temp_directory_path() / "pewbr-disk-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return;
    path_ = tmpl;
    const std::string options = "size=" + size;
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// Takes every free byte of the filesystem of `dir` but `left`; false when
// the disk did not fill.
bool fill(const std::string& dir, off_t left) {
  const std::string filler = dir + "/../filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(4096, 'f');
  ssize_t n;
  while ((n = ::write(fd, block.data(), block.size())) > 0) {
  }
  bool full = n < 0 && errno == ENOSPC;
  if (left > 0) full = full && ::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - left) == 0;
  ::close(fd);
  return full;
}

struct Expectation {
  const char* scenario;
  bool status_one;  // status 1 when the change was not made, else 0 (pbmaint, pbreset)
};

int check_scenario(const Scenario& s, const Expectation& e, off_t left) {
  const References refs = references(s);
  SmallDisk disk("4m");
  if (!disk.mounted()) {
    std::fprintf(stderr,
                 "full-disk: cannot mount a tmpfs (%s); this test needs root (or CAP_SYS_ADMIN) "
                 "to mount one\n",
                 disk.error().c_str());
    return 1;
  }
  const std::string game = disk.path() + "/game";
  // The data files whole, the journal sparse as pbreset leaves it: its
  // entries take room as they are used.
  const std::string journal = "/" + std::string(platform::kJournalFile);
  const std::string copy = "cp -a --sparse=never " + refs.prepared + " " + game + " && if [ -e " +
                           refs.prepared + journal + " ]; then cp --sparse=always " +
                           refs.prepared + journal + " " + game + journal + "; fi";
  if (std::system(copy.c_str()) != 0) {
    std::fprintf(stderr, "full-disk: %s: cannot copy the game onto the tmpfs\n", s.name.c_str());
    return 1;
  }
  if (!fill(game, left)) {
    std::fprintf(stderr, "full-disk: %s: the disk did not fill\n", s.name.c_str());
    return 1;
  }
  const e2e::Result r =
      e2e::run_command(game, s.change.argv, s.change.env, s.change.input, std::chrono::seconds(60));
  fs::remove(disk.path() + "/filler");
  const bool made = s.state(game) != s.state(refs.prepared);
  int violations = check_after(s, refs, game, "a full disk") ? 0 : 1;
  if (e.status_one && r.status != (made ? 0 : 1)) {
    std::fprintf(stderr, "full-disk: %s: status %d with the change %s\n", s.name.c_str(),
                 r.status, made ? "made" : "not made");
    ++violations;
  }
  if (!made && r.errors.empty()) {
    std::fprintf(stderr, "full-disk: %s: the change was not made and nothing said why\n",
                 s.name.c_str());
    ++violations;
  }
  std::printf("  %-13s %6lld bytes left: status %d, change %s, %d violations; says: %s",
              s.name.c_str(), static_cast<long long>(left), r.status, made ? "made" : "not made",
              violations,
              r.errors.empty() ? "nothing\n" : r.errors.c_str());
  return violations;
}

}  // namespace

int full_disk_main() {
  const Expectation expected[] = {
      {"wire", false}, {"sabotage", false}, {"pbmaint-day", true}, {"pbreset", true}};
  int violations = 0;
  for (const Scenario& s : scenarios())
    for (const Expectation& e : expected)
      if (s.name == e.scenario)
        for (const off_t left : {0, 16384}) violations += check_scenario(s, e, left);
  std::printf("full-disk violations: %d\n", violations);
  return violations == 0 ? 0 : 1;
}

}  // namespace crash
