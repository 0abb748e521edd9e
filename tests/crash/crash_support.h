#pragma once
// What the crash tests share: copies of a prepared game, runs under strace,
// and the check that a game is in the state before or after a change.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/crash/scenarios.h"

namespace crash {

// A copy of a game directory in a new temporary directory, removed with
// everything in it at the end.
class WorkDir {
 public:
  explicit WorkDir(const std::string& from);
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs `r` in `dir` to its end; its exit status, or 128 + the signal.
int run(const std::string& dir, const Run& r);

// `r` under strace -f with the given options.
Run under_strace(const Run& r, const std::vector<std::string>& options);

// The system call of a line of strace -f ("PID NAME(ARGS) = RESULT"), or
// empty when the line is none.
std::string call_name(const std::string& line);

// `r` under strace, killed with SIGKILL on entering its `n`th `call`.
Run killed_at(const Run& r, const std::string& call, int n);

// How many calls of each of `kinds` the run makes in a copy of `prepared`
// (the kinds it never calls are left out).
std::map<std::string, int> count_calls(const std::string& prepared, const Run& r,
                                       const std::vector<std::string>& kinds);

// A scenario's prepared game and the states a change may leave, each taken
// after the next program: without the change, and after it.
struct References {
  std::unique_ptr<e2e::GameDir> game;
  std::string prepared;
  std::string before;
  std::string after;
  bool changed = false;  // the change did change the game
};
References references(const Scenario& s);

// Runs the next program in `dir` and checks the game against `refs`;
// reports a violation, labelled, on standard error.
bool check_after(const Scenario& s, const References& refs, const std::string& dir,
                 const std::string& label);

// False, and the reason on standard error, when `tool` is not on the PATH.
bool tool_present(const std::string& tool);

int power_main(const std::vector<Scenario>& chosen, int images);
int full_disk_main();

}  // namespace crash
