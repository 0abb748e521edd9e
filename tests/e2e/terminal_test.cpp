// The door under a pseudo-terminal, as BBS hosts run it: hang-ups during a
// pause, and the terminal left as it was found.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr char kColourReset[] = "\x1b[0m";

// A BBS drops the line while the door sits in the intro's 5-second pause:
// the door ends at once, not when the pause is over.
TEST(Terminal, HangUpEndsAPauseAtOnce) {
  GameDir dir;
  dir.write_door32("Ann Able", 1);
  PtyDoor door(dir, {"/D."}, {"PEWBR_FAST=0"});
  ASSERT_TRUE(door.wait_for("Press any key..."));
  door.type("x");
  ASSERT_TRUE(door.wait_for("Play fair, tithe often"));
  door.hang_up();
  EXPECT_EQ(door.reap(2s), 0) << "still pausing after the hang-up";
}

// Whatever ends the visit, an ANSI caller's terminal gets its colours back.
// The door takes its terminal raw before it does anything else, so a key
// typed while it starts is never echoed by the terminal. Seen from outside:
// even the command-line error, written before anything else happens, goes
// out with no CR added by the terminal's output processing.
TEST(Terminal, RawBeforeAnythingElse) {
  GameDir dir;
  PtyDoor door(dir, {"/Q"}, {});
  EXPECT_EQ(door.finish(), 0);
  // A bare LF reached the terminal as it was sent; standard error, on the
  // same terminal, names the argument after it.
  EXPECT_EQ(door.screen().rfind("Invalid command line parameter.\n", 0), 0u) << door.screen();
  EXPECT_NE(door.screen().find("pewbr: invalid argument '/Q'"), std::string::npos) << door.screen();
}

TEST(Terminal, ColoursAreResetAtEveryExit) {
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string keys;  // to where the door is ended
    int signal;        // sent at the menu, 0 for none
  } rows[] = {
      {"the caller quits", {"/D."}, kToMenu + "Qyx", 0},
      {"the sysop stops the door", {"/D."}, kToMenu, SIGTERM},
      {"the host interrupts the door", {"/D."}, kToMenu, SIGINT},
      {"local play, quitting", {}, "Sysop Sam\r" + kToMenu + "Qyx", 0},
  };
  for (const row& c : rows) {
    GameDir dir;
    common::player bob = evangelist("Bob");
    if (c.args.empty()) {
      dir.add_player(1, "Sysop Sam", bob);
    } else {
      dir.add_caller(1, "Bob", bob);
      dir.write_door32("Bob", 1);
    }
    PtyDoor door(dir, c.args, {"PEWBR_FAST=1"});
    door.type(c.keys);
    if (c.signal != 0) {
      ASSERT_TRUE(door.wait_for("Enter thy command >")) << c.name;
      kill(door.pid(), c.signal);
    }
    EXPECT_EQ(door.finish(), 0) << c.name;
    const std::string& screen = door.screen();
    ASSERT_GE(screen.size(), 4u) << c.name;
    EXPECT_EQ(screen.substr(screen.size() - 4), kColourReset) << c.name << ": " << screen;
  }
}

// The sysop plays at his own console: its locale decides whether the intro's
// CP437 boxes reach it as UTF-8; PEWBR_CHARSET overrides the locale, and a
// console without any locale gets bytes.
TEST(Terminal, LocalConsoleGetsArtInItsCharacterSet) {
  const std::string cp437_box = "\xc9\xcd\xbb\r\n\xc8\xcd\xbc";
  const std::string utf8_box = "\u2554\u2550\u2557\r\n\u255a\u2550\u255d";
  const std::vector<std::string> no_locale = {"LC_ALL=", "LC_CTYPE=", "LANG="};
  struct row {
    const char* name;
    std::vector<std::string> env;
    bool utf8;
  } rows[] = {
      {"UTF-8 locale", {"LANG=C.UTF-8"}, true},
      {"UTF-8 in LC_CTYPE", {"LC_CTYPE=en_US.utf8", "LANG=C"}, true},
      {"C locale", {"LANG=C"}, false},
      {"no locale at all", {}, false},
      {"forced CP437", {"PEWBR_CHARSET=cp437", "LANG=C.UTF-8"}, false},
      {"forced UTF-8", {"PEWBR_CHARSET=utf8"}, true},
  };
  for (const row& c : rows) {
    GameDir dir;
    dir.add_player(1, "Sysop Sam", evangelist("Bob"));
    std::ofstream(dir.file("pbintro.ans"), std::ios::binary) << "\x1b[1;37m" << cp437_box << "\r\n";
    std::vector<std::string> env = c.env;
    env.insert(env.end(), no_locale.begin(), no_locale.end());
    env.push_back("PEWBR_FAST=1");
    PtyDoor door(dir, {}, env);
    door.type("Sysop Sam\r");
    ASSERT_TRUE(door.wait_for("Press any key...")) << c.name;
    door.type(kToMenu + "Qyx");
    EXPECT_EQ(door.finish(), 0) << c.name;
    EXPECT_EQ(door.screen().find(c.utf8 ? utf8_box : cp437_box) != std::string::npos, true) << c.name;
    EXPECT_EQ(door.screen().find(c.utf8 ? cp437_box : utf8_box), std::string::npos) << c.name;
  }
}

// Runs a shell command; its standard output.
std::string shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A terminal emulator of its own: a tmux server on a socket of this test,
// running one command in an 80-column window, taken down at the end.
class Tmux {
 public:
  explicit Tmux(const std::string& command) : server_("pewbr-test-" + std::to_string(getpid())) {
    shell(tmux("new-session -d -x 80 -y 40 " + quoted(command)));
  }
  ~Tmux() { shell(tmux("kill-server") + " 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  void keys(const std::string& keys) { shell(tmux("send-keys -l " + quoted(keys))); }
  // The window and its history, one line per row.
  std::string screen() { return shell(tmux("capture-pane -p -S -")); }
  // Waits until `text` has appeared `times` times.
  bool wait_for(const std::string& text, int times = 1) {
    for (int tries = 0; tries < 200; ++tries) {
      if (count(screen(), text) >= times) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  static std::string quoted(const std::string& s) { return "'" + s + "'"; }
  std::string tmux(const std::string& args) const { return "tmux -L " + server_ + " -f /dev/null " + args; }
  std::string server_;
};

// Terminals that ignore the form feed (tmux among them) still start each of
// an ASCII caller's screens at column 1: the screens that follow a prompt
// ("Press any key...", "Enter thy command >") begin at the left edge.
TEST(Terminal, AsciiScreensStartAtColumnOne) {
  ASSERT_FALSE(shell("command -v tmux").empty()) << "tmux is needed: apt-get install tmux";
  GameDir dir;
  dir.add_caller(1, "Bob", evangelist("Bob"));
  dir.write_door32("Bob", 0);
  Tmux term("cd " + dir.path() + " && exec env PEWBR_FAST=1 PEWBR_SEED=1 " + PEWBR_BIN + " /D.");
  ASSERT_TRUE(term.wait_for("Press any key..."));
  term.keys("x");
  ASSERT_TRUE(term.wait_for("Press any key...", 2));
  term.keys("x");
  ASSERT_TRUE(term.wait_for("Opening data files"));
  term.keys("x");  // past the messages
  ASSERT_TRUE(term.wait_for("Enter thy command >")) << term.screen();
  term.keys("?");
  ASSERT_TRUE(term.wait_for("Enter thy command >", 2));
  std::istringstream lines(term.screen());
  int starts = 0;
  for (std::string line; std::getline(lines, line);) {
    for (const char* start : {"Opening data files", "remaining..."}) {
      if (line.find(start) == std::string::npos) continue;
      ++starts;
      EXPECT_NE(line[0], ' ') << "a screen starts mid-line: \"" << line << "\"";
    }
  }
  EXPECT_EQ(starts, 3) << term.screen();
}

}  // namespace
}  // namespace e2e
