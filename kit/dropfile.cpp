#include "kit/dropfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "common/text_filter.h"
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

  // Keeps the first fault: "<file>: line <n> (<what>) <how>", the file's
  // text in <how> made printable.
  void fail(int n, const char* what, const std::string& how) {
    if (fault_.empty())
      fault_ = path_ + ": line " + std::to_string(n) + " (" + what + ") " + common::printable(how);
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

// How the comm lines name the caller's line, for messages: DOOR.SYS's port
// as written when it is a plain one ("COM1:"), DOOR32.SYS's comm type.
std::string door_sys_line(line_reader& r) {
  std::string port = r.text(1, "comm port");
  bool plain = !port.empty() && port.size() <= 16 &&
               std::all_of(port.begin(), port.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':'; });
  return plain ? port : "a port on line 1";
}
std::string door32_line(line_reader& r) { return "comm type " + std::to_string(r.number(1, "comm type")); }

// BBSes that hand a socket door a pass-through socket and keep doing the
// telnet work on the caller's connection themselves, by how DOOR32.SYS line 4
// names them: the door must not negotiate telnet on such a socket.
constexpr std::string_view kPassThroughHosts[] = {"Synchronet"};

bool does_telnet_itself(line_reader& r) {
  std::string bbs = r.text(4, "BBS software");
  for (std::string_view host : kPassThroughHosts)
    if (bbs.size() >= host.size() && equal_nocase(std::string_view(bbs).substr(0, host.size()), host)) return true;
  return false;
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
  int (*socket)(line_reader&);       // nullptr: always standard input and output
  std::string (*line)(line_reader&);  // nullptr: "standard I/O"
  bool (*bbs_does_telnet)(line_reader&);  // nullptr: never known
};

constexpr format kFormats[] = {
    {"DOOR32.SYS", false, 6, 7, false, 9, 60, 10, door32_emulation, door32_socket, door32_line, does_telnet_itself},
    {"DOOR.SYS", false, 10, 0, false, 19, 60, 20, door_sys_emulation, door_sys_socket, door_sys_line, nullptr},
    {"DORINFOn.DEF", true, 7, 8, true, 12, 60, 10, dorinfo_emulation, nullptr, nullptr, nullptr},
    {"CHAIN.TXT", false, 3, 2, false, 16, 1, 14, chain_emulation, nullptr, nullptr, nullptr},
    {"CALLINFO.BBS", false, 1, 0, false, 5, 60, 6, callinfo_emulation, nullptr, nullptr, nullptr},
    {"SFDOORS.DAT", false, 2, 0, false, 7, 60, 10, sfdoors_emulation, nullptr, nullptr, nullptr},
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

// The node's DORINFOn.DEF; nodes 1-35 have one.
std::string node_file(int node) { return node >= 1 && node <= 35 ? dorinfo_name(node) : "DORINFOn.DEF (nodes 1-35)"; }

// The place of `base` among the formats a search takes; -1 for none. Another
// node's DORINFOn.DEF is never taken: it names another caller.
int rank_of(const std::string& base, const drop_search& s) {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    const format& f = kFormats[i];
    bool match = f.per_node ? s.node >= 1 && s.node <= 35 && equal_nocase(base, dorinfo_name(s.node))
                            : !s.node_only && equal_nocase(base, f.file);
    if (match) return static_cast<int>(i);
  }
  return -1;
}

struct candidate {
  std::string base;
  int rank;
  fs::file_time_type written;

  // Written later wins; then the format's place, then byte order.
  bool before(const candidate& o) const {
    if (written != o.written) return written > o.written;
    return rank != o.rank ? rank < o.rank : base < o.base;
  }
};

std::string place_searched(const drop_search& s) {
  if (!s.info_path.empty()) return s.info_path;
  std::error_code ec;
  return "the working directory " + fs::current_path(ec).string();
}

std::string find_in(const std::string& dir, const drop_search& s, std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    *error = place_searched(s) + ": cannot be read: " + ec.message();
    return "";
  }
  std::optional<candidate> best;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    candidate c{it->path().filename().string(), -1, {}};
    c.rank = rank_of(c.base, s);
    std::error_code file_ec;
    if (c.rank < 0 || !it->is_regular_file(file_ec)) continue;
    c.written = it->last_write_time(file_ec);
    if (!file_ec && (!best || c.before(*best))) best = c;
  }
  if (best) return (fs::path(dir) / best->base).string();
  if (s.required) {
    *error = place_searched(s) + (s.node_only ? ": no " + node_file(s.node) + " there (/N" + std::to_string(s.node) +
                                                    " reads only that file)"
                                              : ": no DOOR32.SYS, DOOR.SYS, " + node_file(s.node) +
                                                    ", CHAIN.TXT, CALLINFO.BBS or SFDOORS.DAT there");
  }
  return "";
}

}  // namespace

std::string find_drop_file(const drop_search& s, std::string* error) {
  const std::string path = s.info_path.empty() ? "." : s.info_path;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) return find_in(path, s, error);
  if (fs::is_regular_file(st)) return path;
  if (st.type() != fs::file_type::not_found) {
    *error = path + (ec ? ": " + ec.message() : std::string(": not a regular file"));
    return "";
  }
  // The file named in another letter case.
  const fs::path p(path);
  std::string found = find_file_nocase(p.has_parent_path() ? p.parent_path().string() : ".", p.filename().string());
  if (found.empty()) *error = path + ": drop file not found: " + ec.message();
  return found;
}

bool read_drop_file(const std::string& path, drop_info* info, std::string* error) {
  const format* f = format_of(fs::path(path).filename().string());
  if (f == nullptr) {
    *error = path + ": not a drop file this door reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, "
                    "CALLINFO.BBS, SFDOORS.DAT)";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be opened: " + (errno != 0 ? std::strerror(errno) : "reason unknown");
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
  d.line = f->line != nullptr ? f->line(r) : "standard I/O";
  d.telnet = f->bbs_does_telnet == nullptr || !f->bbs_does_telnet(r);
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

std::string unusable_name(std::string_view name) {
  if (name.size() > kMaxNameLength)
    return "is " + std::to_string(name.size()) + " characters long; the game keeps at most " +
           std::to_string(kMaxNameLength);
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", c);
      return std::string("holds the control byte ") + code + " at character " + std::to_string(i + 1);
    }
  }
  return "";
}

}  // namespace kit
