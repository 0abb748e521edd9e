/*
 * ASCII case-insensitive comparison, trimming of blanks and tabs, and a file lookup that tries the
 * exact name before scanning the directory.
 */
#include "kit/util.h"

#include <algorithm>
#include <filesystem>

namespace kit {

namespace {

// ASCII only, whatever locale the game sets.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equal_nocase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

std::string find_file_nocase(const std::string& dir, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_regular_file(fs::path(dir) / name, ec)) return (fs::path(dir) / name).string();
  std::string best;
  // A directory that cannot be opened or read sets ec, which ends the scan.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    std::error_code type_ec;
    // Keeping the byte-order smallest match makes the choice independent of directory order: for
    // "INTRO.ANS", "Intro.ans" beats "intro.ans" because 'I' sorts before 'i'.
    if (equal_nocase(entry, name) && it->is_regular_file(type_ec) && (best.empty() || entry < best)) {
      best = entry;
    }
  }
  return best.empty() ? "" : (fs::path(dir) / best).string();
}

}  // namespace kit
