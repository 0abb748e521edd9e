#pragma once
// Drives the real binaries: a fresh game directory made by pbreset, a drop
// file, and a door whose keys are typed through a pipe and whose screen is
// read back from another.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/records.h"

namespace e2e {

// The program `name` under test: the one this build made (`built`), or the
// one in the directory PEWBR_TEST_BIN_DIR names, when it is set (scripts/test
// runs the tests again with the sanitizer build's programs).
std::string program_path(const char* name, const char* built);

}  // namespace e2e

#define PEWBR_BIN e2e::program_path("pewbr", PEWBR_BUILT_BIN)
#define PBRESET_BIN e2e::program_path("pbreset", PBRESET_BUILT_BIN)
#define PBMAINT_BIN e2e::program_path("pbmaint", PBMAINT_BUILT_BIN)
#define PBSCORE_BIN e2e::program_path("pbscore", PBSCORE_BUILT_BIN)
#define PBLEAGUE_BIN e2e::program_path("pbleague", PBLEAGUE_BUILT_BIN)

namespace e2e {

// A temporary game directory, removed with everything in it at the end.
class GameDir {
 public:
  // Runs pbreset with the given arguments in a new directory.
  explicit GameDir(const std::vector<std::string>& reset_args = {});
  // A new directory holding a copy of every file in `original`, for many
  // runs from the same files without running pbreset for each.
  struct copy_of {
    const GameDir& original;
  };
  explicit GameDir(copy_of copy);
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Writes an 11-line DOOR32.SYS for a caller (emulation 0 ASCII, 1 ANSI) on
  // standard input and output, or on the socket handle `socket`, with
  // `minutes` left on the BBS.
  void write_door32(const std::string& user_name, int emulation = 0, int socket = -1, int minutes = 60) const;
  // A node directory with a drop file for `user_name`, beside the data
  // files; returns its path for the door's /D.
  std::string node(int node, const std::string& user_name) const;

  std::vector<uint8_t> read_bytes(const std::string& name) const;
  void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // A snapshot of every data file, to show that nothing was written.
  std::map<std::string, std::vector<uint8_t>> snapshot() const;

  common::player player(int slot) const;
  void set_player(int slot, const common::player& p) const;
  common::name_table names() const;
  // Makes `user_name` the player in `slot` with the given record.
  void add_player(int slot, const std::string& user_name, common::player p) const;
  // The same, and makes him the caller of the next door.
  void add_caller(int slot, const std::string& user_name, const common::player& p) const;
  common::lastonxxx days() const;
  void set_days(const common::lastonxxx& d) const;
  common::recipient_table recipients() const;
  std::string message_text(int mesg) const;
  // Queues a message as a door would have posted it.
  void post(int mesg, int to, const std::string& text) const;
  common::godxxx god(int slot) const;
  void set_god(int slot, const common::godxxx& g) const;

 private:
  std::string path_;
};

// A blank record with a handle: a player as his first visit left him.
common::player evangelist(const std::string& handle);

// What a door shows on one descriptor (a pipe, a pseudo-terminal's master
// side or the caller's socket), read as it comes.
class ScreenReader {
 public:
  explicit ScreenReader(int fd) : fd_(fd) {}
  // Reads until `text` appears after what earlier waits consumed.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Reads until the door closes its end (or nothing comes for `quiet`).
  void read_to_end(std::chrono::milliseconds quiet = std::chrono::seconds(60));
  // Reads until nothing arrives for `quiet` (or `most` has passed); false
  // once the door has closed its end.
  bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds most);
  const std::string& screen() const { return screen_; }

 private:
  bool read_some(int timeout_ms);

  int fd_;
  std::string screen_;
  std::size_t seen_ = 0;
  bool closed_ = false;  // the door closed its end
};

struct Result {
  std::string screen;  // what the caller saw
  std::string errors;  // what went to the local console's standard error
  int status;          // exit status, or 128 + signal
};

// One door process with its keyboard and screen on pipes. It runs with
// PEWBR_FAST=1 and PEWBR_SEED=seed unless `extra_env` sets them otherwise.
class Door {
 public:
  Door(const GameDir& dir, const std::vector<std::string>& args, unsigned seed = 1,
       const std::vector<std::string>& extra_env = {});
  // The same door started by `wrapper` (e.g. strace and its options), which
  // runs it and ends as it ends.
  Door(const std::vector<std::string>& wrapper, const GameDir& dir,
       const std::vector<std::string>& args, unsigned seed = 1);
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  void type(const std::string& keys);
  // The caller hangs up (end of input); the door goes on by itself.
  void close_keys();
  // Reads the screen until `text` appears after what earlier waits consumed.
  bool wait_for(const std::string& text,
                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return screen_.wait_for(text, timeout);
  }
  bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds most) {
    return screen_.settle(quiet, most);
  }
  // Everything the door has shown so far.
  const std::string& screen() const { return screen_.screen(); }
  // Hangs up (end of input) and collects the rest.
  Result finish();
  // Ends the door with SIGKILL, wherever it is, and collects what it showed.
  Result kill_now();
  // The exit status once the door has ended by itself, or -1 if it still
  // runs after `within`.
  int reap(std::chrono::milliseconds within);
  pid_t pid() const { return pid_; }

 private:
  Door(const std::vector<std::string>& wrapper, const GameDir& dir,
       const std::vector<std::string>& args, unsigned seed,
       const std::vector<std::string>& extra_env);
  Result collect(int status);

  pid_t pid_ = -1;
  int to_door_ = -1;
  int from_door_ = -1;
  std::string err_path_;
  ScreenReader screen_{-1};
};

// One door on the slave side of a pseudo-terminal, as BBS hosts run stdio
// doors; the test is the caller on the master side. Runs with PEWBR_SEED=1
// and `env` added to this process's environment (the first setting of a
// variable counts).
class PtyDoor {
 public:
  PtyDoor(const GameDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env);
  ~PtyDoor();
  PtyDoor(const PtyDoor&) = delete;
  PtyDoor& operator=(const PtyDoor&) = delete;

  void type(const std::string& keys);
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return screen_.wait_for(text, timeout);
  }
  // Reads the screen to its end (the door gone) and returns the exit status.
  int finish();
  // The caller's modem drops: the master side closes.
  void hang_up();
  // The exit status, or -1 if the door still runs after `within`.
  int reap(std::chrono::milliseconds within);
  pid_t pid() const { return pid_; }
  const std::string& screen() const { return screen_.screen(); }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  ScreenReader screen_{-1};
};

// Starts pewbr in `dir` with `in`, `out` and `err` as its standard input,
// output and error (descriptors without close-on-exec are inherited too) and
// PEWBR_SEED=1 added to the environment; the test reaps it.
pid_t start_door(const GameDir& dir, const std::vector<std::string>& args, int in, int out, int err);
// The exit status of `pid`, or -1 if it still runs after `within`.
int reap_within(pid_t pid, std::chrono::milliseconds within);

// The most memory the process `pid` has had resident so far (VmHWM), in KiB;
// -1 when it cannot be read.
long peak_memory_kib(pid_t pid);

// Types every key at once, then hangs up; returns when the door has ended.
Result play(const GameDir& dir, const std::string& keys, unsigned seed = 1,
         const std::vector<std::string>& args = {"/D."});

// Runs a console program (pbscore, ...) in `dir` to its end, standard input
// empty, with PEWBR_FAST=1. A program still running after `limit` is killed
// and reported with status -1.
Result run_program(const GameDir& dir, const std::string& program,
                   const std::vector<std::string>& args,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
// Runs `argv` in `dir` to its end with `env` added to this process's
// environment (the first setting of a variable counts) and `input` as its
// standard input, a file: a door reads it as typed keys, then the caller
// hangs up. Killed and reported with status -1 after `limit`.
Result run_command(const std::string& dir, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env, const std::string& input,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));

// A daemon the test starts in `dir` (binkd, ...), its output in `log`; it
// is stopped (SIGTERM, then SIGKILL after 5 s) and reaped when the object
// goes.
class Background {
 public:
  Background(const std::string& dir, const std::vector<std::string>& argv, const std::string& log);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // False once the process has ended (it could not start, say).
  bool running();

 private:
  pid_t pid_ = -1;
};

// The keys that take a known caller from the intro to the main menu (intro,
// notices, messages).
inline const std::string kToMenu = "xxx";
// "<prefix><n>", e.g. a user name per slot.
std::string numbered(const std::string& prefix, int n);
// The bytes of a display file in the source tree's art/.
std::string art(const std::string& name);
// Counts the occurrences of `needle` in `hay`.
int count(const std::string& hay, const std::string& needle);
// The text after the last form feed (an ASCII caller's cleared screen).
std::string last_screen(const std::string& screen);

// The game's generator, to know what a seeded visit draws.
struct draws {
  uint32_t state;
  int random(int n) {
    state = state * 22695477u + 1u;
    return static_cast<int>(((state >> 16) & 0x7FFF) * static_cast<uint32_t>(n) / 32768);
  }
};
// The lowest seed whose visit draws `face` first from random(n).
unsigned seed_drawing(int n, int face);

}  // namespace e2e
