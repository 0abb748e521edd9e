/*
 * Chooses which display file to send for a screen name. find_display_file builds candidate file
 * names from the emulation's row of variants and probes every search directory for each one with
 * find_file_nocase. art_dir locates the installed art relative to the running program.
 */
#include "kit/send_file.h"

#include <algorithm>
#include <filesystem>

#include "kit/util.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// The variants each emulation shows, richest first.
constexpr const char* kVariants[][4] = {
    {".asc"},                          // ASCII
    {".ans", ".asc"},                  // ANSI
    {".avt", ".ans", ".asc"},          // AVATAR
    {".rip", ".ans", ".asc"},          // RIP
    {".rip", ".avt", ".ans", ".asc"},  // max graphics
};

}  // namespace

std::string find_display_file(const std::string& name, int emulation, bool utf8,
                              const std::vector<std::string>& dirs) {
  fs::path given(name);
  std::string base = given.filename().string();
  std::vector<std::string> candidates;
  if (base.find('.') != std::string::npos) {
    candidates.push_back(base);
  } else {
    // An emulation outside 0..4 is clamped, so 7 reads the max-graphics row and -1 the ASCII row;
    // a row's unused slots are null and end the loop.
    for (const char* extension : kVariants[std::clamp(emulation, 0, 4)]) {
      if (extension == nullptr) break;
      if (utf8) candidates.push_back(base + ".utf8" + extension);
      candidates.push_back(base + extension);
    }
  }
  std::vector<std::string> search;
  if (given.is_absolute()) {
    search.push_back(given.parent_path().string());
  } else {
    for (const std::string& dir : dirs) search.push_back((fs::path(dir) / given.parent_path()).string());
  }
  // Candidates are the outer loop and directories the inner one, so a richer variant in any
  // directory beats a plainer one in the first.
  for (const std::string& candidate : candidates) {
    for (const std::string& dir : search) {
      std::string path = find_file_nocase(dir, candidate);
      if (!path.empty()) return path;
    }
  }
  return "";
}

std::string art_dir() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return (program.parent_path() / "../share/pewbr/art").lexically_normal().string();
}

}  // namespace kit
