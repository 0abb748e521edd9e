// pbreset: sets up a fresh game in the working directory: the seven data
// files that pewbr and pbmaint share.
//
//   pbreset [--delete-days N] [--force] | --help | --version
//
// It refuses while a door is playing in the game.
//
// The new game is all or nothing: its files are built and flushed in a
// directory of their own, which one rename makes the decided new game (see
// common/game_reset.h); a failure before that rename leaves the old game
// whole, one after it is finished by the next program to open the game.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/arguments.h"
#include "common/files.h"
#include "common/game_reset.h"
#include "platform/journal.h"
#include "platform/shared_file.h"
#include "platform/timing.h"
#include "platform/whole_write.h"

namespace {

struct options {
  int delete_days = common::kDefaultDeleteDays;
  bool force = false;
};

constexpr const char* kUsage =
    "usage: pbreset [--delete-days N] [--force]\n"
    "  Creates a fresh game in the working directory.\n"
    "  --delete-days N  delete players away more than N days (1..999, default 14)\n"
    "  --force          replace an existing game\n"
    "  --help           show this text\n"
    "  --version        show the version\n";

enum class parse { run, help, version, bad };

bool parse_days(const char* text, int& days) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 1 || v > 999) return false;
  days = static_cast<int>(v);
  return true;
}

parse parse_options(int argc, char** argv, options& opts) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") return parse::help;
    if (arg == "--version") return parse::version;
    if (arg == "--force") {
      opts.force = true;
    } else if (arg == "--delete-days" && i + 1 < argc) {
      if (!parse_days(argv[++i], opts.delete_days)) {
        common::name_wrong_argument("pbreset", "--delete-days takes a number from 1 to 999, not",
                                    argv[i]);
        return parse::bad;
      }
    } else {
      std::fputs(kUsage, stderr);
      common::name_wrong_argument("pbreset", arg == "--delete-days" ? "no number after" : "unknown argument",
                                  arg);
      return parse::bad;
    }
  }
  return parse::run;
}

// The new game is built here, then renamed to common::kResetSet.
constexpr const char* kBuildDir = ".pbreset.tmp";

struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool report(const char* what, const char* name) {
  std::fprintf(stderr, "pbreset: %s %s: %s\n", what, name, std::strerror(errno));
  return false;
}

// A build left by a reset that was cut short before its set was complete:
// it was never the game, and goes. Anything else at its name (a planted
// link) goes itself: unlink and unlinkat never follow a link.
bool remove_build() {
  const descriptor dir{::open(kBuildDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (dir.fd < 0 && (errno == ELOOP || errno == ENOTDIR))
    return ::unlink(kBuildDir) == 0 || report("cannot remove", kBuildDir);
  if (dir.fd < 0) return errno == ENOENT || report("cannot remove", kBuildDir);
  for (const auto& file : common::kDataFiles)
    if (::unlinkat(dir.fd, file.name, 0) != 0 && errno != ENOENT)
      return report("cannot remove", kBuildDir);
  if (::unlinkat(dir.fd, platform::kJournalFile, 0) != 0 && errno != ENOENT)
    return report("cannot remove", kBuildDir);
  return ::rmdir(kBuildDir) == 0 || report("cannot remove", kBuildDir);
}

// Made afresh inside our own new directory, so that nothing planted can be
// followed or written in its place.
bool build_file(int dir, const common::data_file& file, int delete_days) {
  const descriptor fd{
      ::openat(dir, file.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664)};
  if (fd.fd < 0 || !platform::write_all(fd.fd, common::fresh_content(file, delete_days)) ||
      ::fsync(fd.fd) != 0)
    return report("cannot write", file.name);
  return true;
}

// The seven new files and an empty journal, flushed, in the build
// directory, itself flushed.
bool build_game(const descriptor& dir, int delete_days) {
  for (const auto& file : common::kDataFiles)
    if (!build_file(dir.fd, file, delete_days)) return false;
  std::string error;
  if (!platform::journal::create_fresh(std::string(kBuildDir) + "/" + platform::kJournalFile,
                                       error)) {
    std::fprintf(stderr, "pbreset: %s\n", error.c_str());
    return false;
  }
  return ::fsync(dir.fd) == 0 || report("cannot flush", kBuildDir);
}

bool replaceable(const char* name) {
  struct stat st {};
  if (::lstat(name, &st) != 0) return errno == ENOENT || report("cannot write", name);
  if (!S_ISDIR(st.st_mode)) return true;
  errno = EISDIR;
  return report("cannot write", name);
}

// A rename cannot put a file over a directory: what would stop the set
// half-way is refused before it is decided.
bool targets_replaceable() {
  for (const auto& file : common::kDataFiles)
    if (!replaceable(file.name)) return false;
  return replaceable(platform::kJournalFile);
}

// The rename of the build to the set decides the new game; the flush of the
// directory makes that last.
bool decide(const descriptor& build) {
  if (::renameat2(AT_FDCWD, kBuildDir, AT_FDCWD, common::kResetSet, RENAME_NOREPLACE) != 0)
    return report("cannot rename the new game to", common::kResetSet);
  struct stat built {};
  struct stat set {};
  if (::fstat(build.fd, &built) != 0 || ::lstat(common::kResetSet, &set) != 0 ||
      built.st_dev != set.st_dev || built.st_ino != set.st_ino) {
    errno = EINVAL;
    return report("the new game was moved away from", kBuildDir);
  }
  const descriptor game{::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  return (game.fd >= 0 && ::fsync(game.fd) == 0) || report("cannot flush", "the game directory");
}

bool finish(const char* what) {
  std::string cause;
  if (common::finish_reset(cause)) return true;
  std::fprintf(stderr, "pbreset: %s: %s\n", what, cause.c_str());
  return false;
}

// Until decide(), the old game is whole; after it, the new game is, once
// moved into place, by us or by the next program to open the game.
bool replace_game(int delete_days) {
  if (!remove_build()) return false;
  if (::mkdir(kBuildDir, 0700) != 0) return report("cannot make", kBuildDir);
  const descriptor build{::open(kBuildDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (build.fd < 0) return report("cannot open", kBuildDir);
  if (!build_game(build, delete_days) || !targets_replaceable()) {
    remove_build();
    return false;
  }
  return decide(build) && finish("the new game is decided but not yet in place");
}

// Resets run one at a time: the player file's hold does not exist while
// there is no player file.
bool one_reset_at_a_time(descriptor& dir) {
  dir.fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int rc = -1;
  if (dir.fd >= 0) do
      rc = ::flock(dir.fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
  return rc == 0 || report("cannot lock", "the game directory");
}

// Keeps doors out while the game is replaced: a door that played on would
// lose its name in the new game and write into a newcomer's slot. Another
// reset holds the game only for the moment of its own writes.
bool hold_out_doors(platform::LockHolder& hold) {
  const std::string path = common::kPlayerFile.name;
  for (;;) {
    switch (platform::hold_out_doors(path, hold)) {
      case platform::HoldResult::held:
        return true;
      case platform::HoldResult::failed:
        std::fprintf(stderr, "pbreset: cannot check %s for doors playing: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
      case platform::HoldResult::conflict:
        break;
    }
    if (const int present = platform::doors_present(path); present > 0) {
      std::fprintf(stderr,
                   "pbreset: %d %s playing this game; run pbreset again when "
                   "%s ended.\n",
                   present, present == 1 ? "door is" : "doors are",
                   present == 1 ? "it has" : "they have");
      return false;
    }
    platform::retry_wait_ms(10);
  }
}

// True, and the sysop told so, when a game is set up here.
bool game_exists() {
  for (const auto& file : common::kDataFiles) {
    if (common::check_file(".", file) != common::file_state::missing) {
      std::fprintf(stderr,
                   "pbreset: %s already exists; a game is set up here. Use --force to "
                   "start a new one.\n",
                   file.name);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  options opts;
  switch (parse_options(argc, argv, opts)) {
    case parse::help:
      std::fputs(kUsage, stdout);
      return 0;
    case parse::version:
      common::print_version("pbreset");
      return 0;
    case parse::bad:
      return 2;
    case parse::run:
      break;
  }
  if (!opts.force && game_exists()) return 1;
  descriptor dir{-1};
  if (!one_reset_at_a_time(dir)) return 1;
  platform::LockHolder doors_out;
  if (!hold_out_doors(doors_out)) return 1;
  // A reset cut short after its new game was decided is finished first.
  if (!finish("a reset that was cut short cannot be finished")) return 1;
  if (!opts.force && game_exists()) return 1;
  if (!replace_game(opts.delete_days)) return 1;
  std::printf("A fresh game is ready; players are deleted after %d days away.\n",
              opts.delete_days);
  return 0;
}
