#include "kit/dropfile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/util.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// Nodes 1-9 are digits; from 10 on BBSes write letters or hex digits, which
// agree as far as hex goes (A = 10).
std::string dorinfo_name(int node) {
  char n = static_cast<char>(node < 10 ? '0' + node : 'A' + node - 10);
  return std::string("DORINFO") + n + ".DEF";
}

// Another node's DORINFOn.DEF is never taken: it names another caller.
std::string find_in(const std::string& dir, int node) {
  std::vector<std::string> names = {"DOOR32.SYS", "DOOR.SYS"};
  if (node >= 1 && node <= 35) names.push_back(dorinfo_name(node));
  for (const std::string& name : names) {
    std::string path = find_file_nocase(dir, name);
    if (!path.empty()) return path;
  }
  return "";
}

int to_int(std::string_view s, int fallback) {
  std::string t = trim(s);
  int v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() ? v : fallback;
}

enum class format { door32, door_sys, dorinfo };

// The first `count` lines, without their CR LF or LF.
std::vector<std::string> read_lines(std::ifstream& in, size_t count) {
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < count && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string find_drop_file(const std::string& info_path, int node, bool required, std::string* error) {
  const std::string dir = info_path.empty() ? "." : info_path;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) {
    std::string path = find_in(dir, node);
    if (path.empty() && required)
      *error = (info_path.empty() ? std::string("the working directory") : info_path) +
               ": no DOOR32.SYS, DOOR.SYS or " + dorinfo_name(node) + " there";
    return path;
  }
  fs::path p(info_path);
  std::string path = find_file_nocase(p.has_parent_path() ? p.parent_path().string() : ".", p.filename().string());
  if (path.empty()) *error = info_path + ": drop file not found";
  return path;
}

bool read_drop_file(const std::string& path, drop_info* info, std::string* error) {
  std::string base = fs::path(path).filename().string();
  format kind;
  size_t need;  // the last line read
  if (equal_nocase(base, "DOOR32.SYS")) {
    kind = format::door32;
    need = 11;
  } else if (equal_nocase(base, "DOOR.SYS")) {
    kind = format::door_sys;
    need = 20;
  } else if (base.size() > 11 && equal_nocase(base.substr(0, 7), "DORINFO") &&
             equal_nocase(base.substr(base.size() - 4), ".DEF")) {
    kind = format::dorinfo;
    need = 12;
  } else {
    *error = path + ": not a drop file this door reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF)";
    return false;
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be opened";
    return false;
  }
  std::vector<std::string> lines = read_lines(in, need);
  if (lines.size() < need) {
    *error = path + ": too few lines (" + std::to_string(lines.size()) + ", needs " + std::to_string(need) + ")";
    return false;
  }
  auto line = [&](int n) -> const std::string& { return lines[n - 1]; };

  // Names keep the BBS's letter case: the game keys on them case-sensitively
  // and a BBS writes a caller's name the same way on every call.
  drop_info d;
  const char* name_lines = "";
  switch (kind) {
    case format::door32:
      // Some BBSes leave the real name empty for callers known by alias only.
      d.name = trim(line(6));
      if (d.name.empty()) d.name = trim(line(7));
      d.minutes_left = to_int(line(9), 0);
      d.emulation = std::clamp(to_int(line(10), 0), 0, 4);
      d.node = to_int(line(11), 0);
      name_lines = "lines 6 and 7";
      break;
    case format::door_sys:
      d.name = trim(line(10));
      d.minutes_left = to_int(line(19), 0);
      // GR promises ANSI; NG and 7E (7-bit) do not.
      d.emulation = equal_nocase(trim(line(20)), "GR") ? 1 : 0;
      d.node = to_int(line(4), 0);
      name_lines = "line 10";
      break;
    case format::dorinfo: {
      // First and last name; a one-word name comes with an empty last name.
      d.name = trim(trim(line(7)) + " " + trim(line(8)));
      d.minutes_left = to_int(line(12), 0);
      // Writers use 1 or 2 for ANSI.
      int graphics = to_int(line(10), 0);
      d.emulation = graphics == 1 || graphics == 2 ? 1 : 0;
      name_lines = "lines 7 and 8";
      break;
    }
  }
  if (d.name.empty()) {
    *error = path + ": the caller's name (" + name_lines + ") is empty";
    return false;
  }
  d.minutes_left = std::max(d.minutes_left, 0);
  d.node = std::max(d.node, 0);
  *info = d;
  return true;
}

}  // namespace kit
