#include "kit/send_file.h"

#include <filesystem>

#include "kit/util.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

struct variant {
  const char* extension;
  int emulation;  // the least emulation that shows it
};
constexpr variant kVariants[] = {{".rip", 3}, {".avt", 2}, {".ans", 1}, {".asc", 0}};

}  // namespace

std::string find_display_file(const std::string& name, int emulation, const std::vector<std::string>& dirs) {
  fs::path given(name);
  std::string base = given.filename().string();
  std::vector<std::string> candidates;
  if (base.find('.') != std::string::npos) {
    candidates.push_back(base);
  } else {
    for (const variant& v : kVariants) {
      if (emulation >= v.emulation) candidates.push_back(base + v.extension);
    }
  }
  std::vector<std::string> search;
  if (given.is_absolute()) {
    search.push_back(given.parent_path().string());
  } else {
    for (const std::string& dir : dirs) search.push_back((fs::path(dir) / given.parent_path()).string());
  }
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
