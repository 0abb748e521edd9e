#include "kit/od.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/charset.h"
#include "kit/colour.h"
#include "kit/dropfile.h"
#include "kit/keys.h"
#include "kit/send_file.h"
#include "kit/session.h"
#include "kit/terminal.h"
#include "kit/util.h"
#include "platform/timing.h"

od_control_t od_control;

namespace {

// Output collects until the kit waits for a key or ends, or until this much
// is waiting.
constexpr size_t kFlushAt = 4096;

constexpr char kIdleWarning[] = "\r\nAre you still there? The door ends soon without a key.\r\n";
constexpr char kIdleEnd[] = "\r\nInactivity timeout. Returning you to the BBS.\r\n";
constexpr char kTimeUp[] = "\r\nYour time on the BBS is used up. Returning you to the BBS.\r\n";

// The caller is told when this many minutes of his BBS time are left.
constexpr int kTimeMarks[] = {5, 2, 1};
constexpr int kNoMark = 1 << 30;

[[noreturn]] void exit_program(int status) { std::exit(status); }

struct kit_state {
  kit::terminal* term = nullptr;
  kit::clock* clk = nullptr;
  kit::end_fn end = exit_program;
  std::unique_ptr<kit::key_reader> keys;
  std::string out;
  int attrib = -1;                   // the caller's screen colour; -1 unknown
  std::optional<int64_t> time_up_ms;  // when the caller's BBS time runs out
  int64_t minute_ms = 60000;         // a minute of BBS time
  int time_told = kNoMark;           // the last mark of time left told (or beyond his time at entry)
  bool up = false;
  bool ending = false;  // od_exit has begun
  bool settling = false;  // od_on_hangup has begun
  bool quiet = false;     // od_on_hangup runs: nothing is shown
  bool gone = false;    // the caller hung up
};

kit_state state;
std::unique_ptr<kit::terminal> caller_line;

template <size_t N>
void copy_cut(char (&dst)[N], std::string_view src) {
  size_t n = std::min(src.size(), N - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

[[noreturn]] void end(int status) {
  state.end(status);
  std::abort();  // end_fn never returns
}

// The caller left before the door's end: the game settles what he left
// unfinished, once, showing nothing. Its waits sleep without watching the line.
void settle_unfinished() {
  if (state.settling || od_control.od_on_hangup == nullptr) return;
  state.settling = true;
  state.quiet = true;
  platform::set_waiter(nullptr);
  od_control.od_on_hangup();
  state.quiet = false;
}

// Nothing more is sent and od_before_exit is not called: beyond what
// od_on_hangup settles, the game saves nothing for a caller who left.
[[noreturn]] void caller_gone() {
  state.gone = true;
  state.out.clear();
  settle_unfinished();
  end(0);
}

void flush() {
  if (state.gone) state.out.clear();
  if (state.out.empty()) return;
  bool sent = state.term->write(state.out);
  state.out.clear();
  if (!sent) caller_gone();
}

// For output a game leaves unsent when it returns from main. A failed write
// no longer matters then.
void flush_at_exit() {
  if (state.up && !state.gone) state.term->write(state.out);
  state.out.clear();
}

// Bytes as they are: codes, and text already in the caller's character set.
void send(std::string_view bytes) {
  if (state.quiet) return;
  state.out += bytes;
  if (state.out.size() >= kFlushAt) flush();
}

// The game's CP437 text, in the caller's character set.
void show(std::string_view text) {
  if (od_control.user_utf8) {
    send(kit::cp437_to_utf8(text));
  } else {
    send(text);
  }
}

void bring_up() {
  if (!state.up) od_init();
}

int emulation() { return od_control.user_emulation; }

[[noreturn]] void end_with(const char* line) {
  settle_unfinished();
  send(line);
  od_exit(0, false);
}

// PEWBR_INACTIVITY=n in the environment overrides od_inactivity with n
// seconds, so tests of the timeout need not wait hours.
long inactivity_seconds() {
  static const char* const override_seconds = std::getenv("PEWBR_INACTIVITY");
  return override_seconds != nullptr ? std::atol(override_seconds) : od_control.od_inactivity;
}

// PEWBR_MINUTE_MS=n makes a minute of the caller's BBS time n milliseconds
// long, so tests of the time limit need not wait minutes.
int64_t minute_ms() {
  const char* setting = std::getenv("PEWBR_MINUTE_MS");
  long ms = setting != nullptr ? std::atol(setting) : 0;
  return ms > 0 ? ms : 60000;
}

int64_t mark_at(int minutes) { return *state.time_up_ms - minutes * state.minute_ms; }

// Tells the caller the latest mark of his BBS time passed and not yet told;
// returns when the next mark, or the end, is due.
int64_t tell_time_left(int64_t now) {
  int passed = kNoMark;
  for (int mark : kTimeMarks)
    if (now >= mark_at(mark)) passed = mark;
  if (passed < state.time_told) {
    state.time_told = passed;
    show("\r\nYou have " + std::to_string(passed) + (passed == 1 ? " minute" : " minutes") +
         " left on the BBS.\r\n");
    flush();
  }
  int64_t due = *state.time_up_ms;
  for (int mark : kTimeMarks)
    if (mark < state.time_told) due = std::min(due, mark_at(mark));
  return due;
}

// The next key; ends the door when the caller idles too long or runs out of
// BBS time meanwhile.
int wait_key() {
  if (state.settling) od_exit(0, false);
  flush();
  int64_t idle_since = state.clk->now_ms();
  bool warned = false;
  for (;;) {
    int64_t now = state.clk->now_ms();
    std::optional<int64_t> due;
    if (state.time_up_ms) {
      if (now >= *state.time_up_ms) end_with(kTimeUp);
      due = tell_time_left(now);
    }
    if (const long seconds = inactivity_seconds(); seconds > 0) {
      int64_t limit = seconds * int64_t{1000};
      int64_t idle_end = idle_since + limit;
      int64_t warn_at = idle_end - std::min<int64_t>(60000, limit / 2);
      if (now >= idle_end) end_with(kIdleEnd);
      if (!warned && now >= warn_at) {
        send(kIdleWarning);
        flush();
        warned = true;
      }
      int64_t next = warned ? idle_end : warn_at;
      due = due ? std::min(*due, next) : next;
    }
    int timeout = due ? static_cast<int>(std::min<int64_t>(*due - now, 1 << 30)) : kit::kForever;
    int key = state.keys->next(timeout);
    if (key == kit::kGone) caller_gone();
    if (key != kit::kTimeout) return key;
  }
}

const char* prog_name() { return *od_control.od_prog_name != '\0' ? od_control.od_prog_name : "door"; }

constexpr char kNotSetUp[] = "This door is not set up correctly. Please tell the sysop.\r\n";

// Every pause and retry wait: the caller first sees what is pending, and his
// hang-up ends the door at once.
void wait_on_line(int ms) {
  flush();
  if (!state.term->pause(ms)) caller_gone();
}

// Without a drop file the sysop plays at the console and names the player.
void log_in_locally() {
  od_disp_str("No drop file: local login.\r\nYour name: ");
  char typed[sizeof od_control.user_name];
  od_input_str(typed, sizeof typed - 1, ' ', '~');
  od_disp_str("\r\n");
  std::string name = kit::trim(typed);
  if (name.empty()) end(0);
  copy_cut(od_control.user_name, name);
}

}  // namespace

void kit::start_session(terminal& term, clock& clk, end_fn end) {
  state = kit_state{};
  state.term = &term;
  state.clk = &clk;
  state.end = end;
  state.keys = std::make_unique<key_reader>(term, clk, od_control.user_utf8);
  state.minute_ms = minute_ms();
  if (od_control.user_timelimit != 0) {
    // A caller who comes with none left is done at his first key wait.
    const int minutes = std::max(od_control.user_timelimit, 0);
    state.time_up_ms = clk.now_ms() + minutes * state.minute_ms;
    // A caller who comes with 3 minutes is not told of 5.
    state.time_told = minutes + 1;
  }
  state.up = true;
  platform::set_waiter(wait_on_line);
}

void kit::stop_session() {
  platform::set_waiter(nullptr);
  state = kit_state{};
}

void od_set_info_path(const char* path) { od_control.info_path = path; }

void od_early_init() { kit::prepare_stdio(); }

namespace {

// PEWBR_WRITE_TIMEOUT=n: a caller whose line takes nothing for n seconds
// is gone (60 by default).
int write_timeout_ms() {
  const char* setting = std::getenv("PEWBR_WRITE_TIMEOUT");
  const long seconds = setting != nullptr ? std::atol(setting) : 0;
  return static_cast<int>(seconds > 0 ? std::min(seconds, 86400L) * 1000 : 60000);
}

// What `fd` is when it cannot be a caller's line (closed, /dev/null and
// other memory devices, a directory); "" when it may be one.
std::string not_a_line(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return "closed";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1)
    return minor(st.st_rdev) == 3 ? "/dev/null" : "a memory device such as /dev/zero";
  return "";
}

// Standard input and output as the caller's line, when they can be one.
std::unique_ptr<kit::terminal> open_stdio_line(const std::string& drop_path, const kit::drop_info& drop) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    const std::string what = not_a_line(fd);
    if (what.empty()) continue;
    const std::string file = std::filesystem::path(drop_path).filename().string();
    const bool door32 = kit::equal_nocase(file, "DOOR32.SYS");
    od_setup_error(file + " names " + drop.line + " but standard " + (fd == STDIN_FILENO ? "input" : "output") +
                   " is " + what + "; " +
                   (door32 ? "for a socket door the BBS must write comm type 2 and the socket's handle"
                           : "for a socket door use DOOR32.SYS") +
                   ", for a standard I/O door set the BBS to connect the caller to the door's standard input and output");
  }
  return kit::open_stdio(write_timeout_ms());
}

// Whether the door does the telnet work on the caller's socket: as
// PEWBR_TELNET says (0 or 1), else as the drop file tells of the BBS.
bool telnet_on_socket(const kit::drop_info& drop) {
  const char* setting = std::getenv("PEWBR_TELNET");
  if (setting == nullptr || *setting == '\0') return drop.telnet;
  return std::strcmp(setting, "0") != 0;
}

// The caller's line: his socket when the drop file names one, else standard
// input and output.
std::unique_ptr<kit::terminal> open_line(const std::string& drop_path, const kit::drop_info& drop) {
  if (drop.socket == kit::kStdio)
    return od_control.local_mode ? kit::open_stdio(write_timeout_ms()) : open_stdio_line(drop_path, drop);
  if (!kit::is_socket(drop.socket))
    od_setup_error("the drop file's comm handle " + std::to_string(drop.socket) + " is not an open socket of the door");
  return kit::open_socket(drop.socket, telnet_on_socket(drop), write_timeout_ms());
}

constexpr char kFindRemedy[] =
    "; give the door /D with the full path of the drop file the BBS writes for the caller (or /N<node> with its "
    "DORINFO<node>.DEF in the working directory)";
constexpr char kNameRefused[] =
    "Your BBS name cannot be used in this game: it is too long, or holds a character the game cannot keep.\r\n";

}  // namespace

void od_init() {
  if (state.up) return;
  if (const int err = kit::prepare_stdio(); err != 0)
    od_setup_error(std::string("cannot watch the caller's line for a hang-up: ") + std::strerror(err));
  std::string error;
  const kit::drop_search search{od_control.info_path, od_control.od_node, od_control.node_only,
                                od_control.drop_file_required};
  std::string path = kit::find_drop_file(search, &error);
  if (!error.empty()) od_setup_error(error + kFindRemedy);
  od_control.local_mode = path.empty();
  kit::drop_info drop;
  if (od_control.local_mode) {
    drop.emulation = 1;
  } else if (!kit::read_drop_file(path, &drop, &error)) {
    od_setup_error(error + "; set the BBS to write this drop file type whole, or give the door another one");
  }
  if (const std::string fault = kit::unusable_name(drop.name); !fault.empty())
    od_setup_error(path + ": the caller's name " + fault + "; this caller cannot play", kNameRefused);
  copy_cut(od_control.user_name, drop.name);
  od_control.user_emulation = drop.emulation;
  od_control.user_timelimit = drop.minutes_left;
  od_control.user_utf8 = kit::wants_utf8(std::getenv("PEWBR_CHARSET"), od_control.local_mode,
                                         std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));

  caller_line = open_line(path, drop);
  if (kit::uses_ansi(emulation())) kit::reset_colours_at_exit();
  std::atexit(flush_at_exit);
  kit::start_session(*caller_line, kit::steady_clock(), exit_program);
  if (od_control.local_mode) log_in_locally();
}

void od_flush() {
  bring_up();
  flush();
}

void od_sleep(int ms) {
  bring_up();
  platform::pause_ms(ms);
}

void od_disp_str(const char* text) {
  bring_up();
  show(text);
}

void od_printf(const char* format, ...) {
  bring_up();
  va_list args;
  va_list again;
  va_start(args, format);
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::string text(static_cast<size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    show(text);
  }
  va_end(again);
}

void od_set_attrib(int attribute) {
  bring_up();
  if (emulation() == 0) return;
  attribute &= 0xff;
  send(kit::colour_code(emulation(), state.attrib, attribute));
  state.attrib = attribute;
}

void od_clr_scr() {
  bring_up();
  send(kit::clear_code(emulation()));
  // Terminals differ in the colour they clear to; the game's colour goes on.
  if (state.attrib >= 0) send(kit::colour_code(emulation(), -1, state.attrib));
}

void od_set_cursor(int row, int col) {
  bring_up();
  send(kit::cursor_code(emulation(), row, col));
}

char od_get_key(bool wait) {
  bring_up();
  if (wait) return static_cast<char>(wait_key());
  flush();
  int key = state.keys->next(0);
  if (key == kit::kGone) caller_gone();
  return key == kit::kTimeout ? '\0' : static_cast<char>(key);
}

void od_input_str(char* buf, int max, unsigned char lo, unsigned char hi) {
  bring_up();
  int len = 0;
  for (;;) {
    int key = wait_key();
    if (key == '\r') break;
    if (key == '\b' || key == 0x7f) {
      if (len > 0) {
        --len;
        send("\b \b");
      }
    } else if (len < max && key >= lo && key <= hi) {
      buf[len++] = static_cast<char>(key);
      show(std::string_view(&buf[len - 1], 1));
    }
  }
  buf[len] = '\0';
}

bool od_send_file(const char* name) {
  bring_up();
  std::string path = kit::find_display_file(name, emulation(), od_control.user_utf8, {".", kit::art_dir()});
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string art((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // ^Z ends the text; a SAUCE record may follow it.
  art.resize(std::min(art.size(), art.find('\x1a')));
  if (!kit::is_utf8_text(art)) {
    show(art);
  } else if (od_control.user_utf8) {
    send(art);
  } else {
    send(kit::utf8_to_cp437(art));
  }
  // The file may have left any colour; the next one is sent in full.
  state.attrib = -1;
  return true;
}

// The BBS hangs up itself when the door ends.
void od_exit(int errorlevel, bool /*hangup*/) {
  if (!state.ending) {
    state.ending = true;
    if (od_control.od_before_exit != nullptr) od_control.od_before_exit();
  }
  if (state.up) flush();
  end(errorlevel);
}

namespace {

// How long a caller on a BBS line is given to read a set-up error.
constexpr int kHoldMs = 5000;

// A raw terminal turns no LF into CR LF: lines to it end in CR LF.
const char* line_end(int fd) {
  termios t;
  return isatty(fd) && tcgetattr(fd, &t) == 0 && (t.c_oflag & (OPOST | ONLCR)) != (OPOST | ONLCR) ? "\r\n" : "\n";
}

// The one connected stream socket the door inherited besides its standard
// descriptors, or -1. A BBS that runs a socket door with standard I/O on
// /dev/null leaves the caller there.
int lone_inherited_socket() {
  int found = -1;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    int fd = std::atoi(it->path().filename().c_str());
    int type = 0;
    socklen_t len = sizeof type;
    sockaddr_storage peer;
    socklen_t peer_len = sizeof peer;
    if (fd <= STDERR_FILENO || !kit::is_socket(fd) || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 ||
        type != SOCK_STREAM || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0)
      continue;
    if (found >= 0) return -1;
    found = fd;
  }
  return found;
}

// Where the caller reads a set-up error found before his line is up: standard
// output, or when that cannot be his line, the lone socket he may be on.
std::unique_ptr<kit::terminal> line_for_setup_error() {
  if (!not_a_line(STDOUT_FILENO).empty()) {
    if (const int socket = lone_inherited_socket(); socket >= 0) return kit::open_socket(socket, false, write_timeout_ms());
  }
  return kit::open_stdio(write_timeout_ms());
}

// Keeps the line until a key comes (not one typed before), the caller hangs
// up, or kHoldMs pass.
void hold_line(kit::terminal& line) {
  kit::clock& clk = state.up ? *state.clk : kit::steady_clock();
  const int64_t until = clk.now_ms() + kHoldMs;
  int got = 0;
  while ((got = line.read_byte(0)) >= 0 && clk.now_ms() < until) {
  }
  while (got == kit::kTimeout) {
    const int64_t left = until - clk.now_ms();
    if (left <= 0) return;
    got = line.read_byte(static_cast<int>(left));
  }
}

}  // namespace

void od_setup_error(const std::string& details, const char* line_for_caller) {
  std::fprintf(stderr, "%s: %s%s", prog_name(), details.c_str(), line_end(STDERR_FILENO));
  std::fflush(stderr);
  const char* text = line_for_caller != nullptr ? line_for_caller : kNotSetUp;
  std::unique_ptr<kit::terminal> early_line;
  kit::terminal* line = state.term;
  if (state.up) {
    send(text);
    if (!state.gone) flush_at_exit();
  } else {
    // The drop file names the line; before it is read the caller is on
    // standard output, as on every BBS that runs doors over stdio.
    early_line = line_for_setup_error();
    line = early_line.get();
    line->write(text);
  }
  // The BBS may redraw the caller's screen the moment the door ends.
  if (!state.gone && !od_control.local_mode) hold_line(*line);
  end(1);
}
