// pbreset: sets up a fresh game in the working directory: the seven data
// files that pewbr and pbmaint share.
//
//   pbreset [--delete-days N] [--force] | --help | --version
//
// It refuses while a door is playing in the game.
//
// Each file is written under a temporary name and renamed into place, so a
// node never sees a half-written file.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/arguments.h"
#include "common/files.h"
#include "platform/shared_file.h"
#include "platform/timing.h"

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

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool create_file(const common::data_file& file, int delete_days) {
  const std::string temp = std::string(".") + file.name + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  bool ok = fd >= 0 && write_all(fd, common::fresh_content(file, delete_days)) && ::fsync(fd) == 0;
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), file.name) == 0;
  if (!ok) {
    std::fprintf(stderr, "pbreset: cannot write %s: %s\n", file.name, std::strerror(errno));
    ::unlink(temp.c_str());
  }
  return ok;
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
                   "pbreset: %d %s playing this game; run pbreset again when %s ended.\n",
                   present, present == 1 ? "door is" : "doors are",
                   present == 1 ? "it has" : "they have");
      return false;
    }
    platform::retry_wait_ms(10);
  }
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
  if (!opts.force) {
    for (const auto& file : common::kDataFiles) {
      if (common::check_file(".", file) != common::file_state::missing) {
        std::fprintf(stderr,
                     "pbreset: %s already exists; a game is set up here. Use --force to "
                     "start a new one.\n",
                     file.name);
        return 1;
      }
    }
  }
  platform::LockHolder doors_out;
  if (!hold_out_doors(doors_out)) return 1;
  for (const auto& file : common::kDataFiles)
    if (!create_file(file, opts.delete_days)) return 1;
  std::printf("A fresh game is ready; players are deleted after %d days away.\n",
              opts.delete_days);
  return 0;
}
