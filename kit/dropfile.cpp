#include "kit/dropfile.h"

#include <algorithm>
#include <charconv>
#include <climits>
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

bool is_dorinfo(const std::string& base) {
  return base.size() > 11 && equal_nocase(base.substr(0, 7), "DORINFO") &&
         equal_nocase(base.substr(base.size() - 4), ".DEF");
}

// A whole number, possibly signed and with a decimal fraction ("3600.00"),
// cut to its whole part.
bool parse_number(std::string_view text, long* value) {
  size_t point = text.find('.');
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  std::string_view whole = text.substr(0, point);
  auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), *value);
  return ec == std::errc() && end == whole.data() + whole.size() &&
         fraction.find_first_not_of("0123456789") == std::string_view::npos;
}

// A drop file's lines as read, with the first fault met while taking them.
class line_reader {
 public:
  line_reader(std::string path, std::vector<std::string> lines) : path_(std::move(path)), lines_(std::move(lines)) {}

  // Line `n` without blanks around it; "" and a fault when it is missing.
  std::string text(int n, const char* what) {
    if (n > static_cast<int>(lines_.size())) {
      fail(n, what, "is missing");
      return "";
    }
    return trim(lines_[n - 1]);
  }

  // Line `n` as a number (see parse_number); 0 and a fault when it is
  // missing or not a number.
  long number(int n, const char* what) {
    std::string t = text(n, what);
    long v = 0;
    if (fault_.empty() && !parse_number(t, &v)) fail(n, what, "is not a number: \"" + t + "\"");
    return v;
  }

  // Keeps the first fault: "<file>: line <n> (<what>) <how>".
  void fail(int n, const char* what, const std::string& how) {
    if (fault_.empty()) fault_ = path_ + ": line " + std::to_string(n) + " (" + what + ") " + how;
  }

  const std::string& fault() const { return fault_; }

 private:
  std::string path_;
  std::vector<std::string> lines_;
  std::string fault_;
};

constexpr const char* kGraphics = "graphics";

// The emulation from the graphics line, by the format's convention.
int door32_emulation(line_reader& r, int n) { return static_cast<int>(std::clamp(r.number(n, kGraphics), 0L, 4L)); }
// GR promises ANSI; NG and 7E (7-bit) do not.
int door_sys_emulation(line_reader& r, int n) { return equal_nocase(r.text(n, kGraphics), "GR") ? 1 : 0; }
// Writers use 1 or 2 for ANSI.
int dorinfo_emulation(line_reader& r, int n) {
  long graphics = r.number(n, kGraphics);
  return graphics == 1 || graphics == 2 ? 1 : 0;
}
int chain_emulation(line_reader& r, int n) { return r.number(n, kGraphics) == 1 ? 1 : 0; }
int callinfo_emulation(line_reader& r, int n) { return equal_nocase(r.text(n, kGraphics), "COLOR") ? 1 : 0; }
int sfdoors_emulation(line_reader& r, int n) { return equal_nocase(r.text(n, kGraphics), "TRUE") ? 1 : 0; }

// The caller's socket from the comm lines; -1 for standard input and output.
// DOOR32.SYS: type 2 (telnet) with a handle. Some BBSes write type 2 with
// handle -1 for doors on standard input and output; any other handle is
// passed on, and od_init refuses one that is not an open socket.
int door32_socket(line_reader& r) {
  if (r.number(1, "comm type") != 2) return kStdio;
  long handle = r.number(2, "comm handle");
  if (handle < INT_MIN || handle > INT_MAX) r.fail(2, "comm handle", "is not a socket handle: " + std::to_string(handle));
  return static_cast<int>(std::clamp<long>(handle, INT_MIN, INT_MAX));
}

// DOOR.SYS: COM0:SOCKETn; COM0:, COM0:STDIO and serial ports mean standard
// input and output.
int door_sys_socket(line_reader& r) {
  std::string port = r.text(1, "comm port");
  constexpr std::string_view kSocket = "COM0:SOCKET";
  if (port.size() < kSocket.size() || !equal_nocase(port.substr(0, kSocket.size()), kSocket)) return -1;
  long handle = -1;
  if (!parse_number(port.substr(kSocket.size()), &handle) || handle < 0 || handle > 65535)
    r.fail(1, "comm port", "has no socket number: \"" + port + "\"");
  return static_cast<int>(handle);
}

struct format {
  const char* file;
  bool per_node;         // DORINFOn.DEF: n is the node
  int name_line;
  int second_line;       // DORINFO: the last name, joined; else the alias, taken when the name is empty; 0 none
  bool joined;
  int time_line;
  int seconds_per_unit;  // 60: minutes; 1: seconds
  int graphics_line;
  int (*emulation)(line_reader&, int);
  int (*socket)(line_reader&);  // nullptr: always standard input and output
};

constexpr format kFormats[] = {
    {"DOOR32.SYS", false, 6, 7, false, 9, 60, 10, door32_emulation, door32_socket},
    {"DOOR.SYS", false, 10, 0, false, 19, 60, 20, door_sys_emulation, door_sys_socket},
    {"DORINFOn.DEF", true, 7, 8, true, 12, 60, 10, dorinfo_emulation, nullptr},
    {"CHAIN.TXT", false, 3, 2, false, 16, 1, 14, chain_emulation, nullptr},
    {"CALLINFO.BBS", false, 1, 0, false, 5, 60, 6, callinfo_emulation, nullptr},
    {"SFDOORS.DAT", false, 2, 0, false, 7, 60, 10, sfdoors_emulation, nullptr},
};

const format* format_of(const std::string& base) {
  for (const format& f : kFormats) {
    bool match = f.per_node ? is_dorinfo(base) : equal_nocase(base, f.file);
    if (match) return &f;
  }
  return nullptr;
}

std::string caller_name(line_reader& r, const format& f) {
  std::string name = r.text(f.name_line, "caller's name");
  if (f.second_line == 0) return name;
  // A one-word name may come with an empty last name.
  if (f.joined) return trim(name + " " + r.text(f.second_line, "last name"));
  // Some BBSes leave the real name empty for callers known by alias only.
  return name.empty() ? r.text(f.second_line, "alias") : name;
}

// The file's lines up to the last one the format needs, without CR LF or LF.
std::vector<std::string> read_lines(std::ifstream& in, const format& f) {
  size_t count = static_cast<size_t>(std::max({f.name_line, f.second_line, f.time_line, f.graphics_line}));
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < count && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string find_in(const std::string& dir, int node) {
  for (const format& f : kFormats) {
    // Another node's DORINFOn.DEF is never taken: it names another caller.
    if (f.per_node && (node < 1 || node > 35)) continue;
    std::string path = find_file_nocase(dir, f.per_node ? dorinfo_name(node) : f.file);
    if (!path.empty()) return path;
  }
  return "";
}

}  // namespace

std::string find_drop_file(const std::string& info_path, int node, bool required, std::string* error) {
  const std::string dir = info_path.empty() ? "." : info_path;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) {
    std::string path = find_in(dir, node);
    if (path.empty() && required)
      *error = (info_path.empty() ? std::string("the working directory") : info_path) +
               ": no DOOR32.SYS, DOOR.SYS, " + dorinfo_name(node) + ", CHAIN.TXT, CALLINFO.BBS or SFDOORS.DAT there";
    return path;
  }
  fs::path p(info_path);
  std::string path = find_file_nocase(p.has_parent_path() ? p.parent_path().string() : ".", p.filename().string());
  if (path.empty()) *error = info_path + ": drop file not found";
  return path;
}

bool read_drop_file(const std::string& path, drop_info* info, std::string* error) {
  const format* f = format_of(fs::path(path).filename().string());
  if (f == nullptr) {
    *error = path + ": not a drop file this door reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, "
                    "CALLINFO.BBS, SFDOORS.DAT)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be opened";
    return false;
  }
  line_reader r(path, read_lines(in, *f));
  drop_info d;
  d.name = caller_name(r, *f);
  // Capped figures (546, 32767) are taken as they come; none left is unknown,
  // less than none is none.
  long left = std::min(r.number(f->time_line, "time left"), 32767L * 60);
  // Seconds round up: a caller with 30 seconds left has some time, not an unknown amount.
  d.minutes_left = left < 0 ? -1 : static_cast<int>(std::min((left * f->seconds_per_unit + 59) / 60, 32767L));
  d.emulation = f->emulation(r, f->graphics_line);
  if (f->socket != nullptr) d.socket = f->socket(r);
  if (!r.fault().empty()) {
    *error = r.fault();
    return false;
  }
  if (d.name.empty()) {
    *error = path + ": line " + std::to_string(f->name_line) + " (caller's name) is empty";
    return false;
  }
  *info = d;
  return true;
}

}  // namespace kit
