/*
 * Gives the crash tests their runs: each one happens in a throwaway copy of a prepared game,
 * optionally wrapped in strace either to count system calls or to kill at a chosen one. references
 * runs the next program on one untouched copy and on another after the change, yielding the two
 * states a crash may leave; check_after compares any other copy with them. A WorkDir must outlive
 * the runs made in its path.
 */
#include "tests/crash/crash_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace crash {
namespace fs = std::filesystem;

WorkDir::WorkDir(const std::string& from) {
  // mkdtemp replaces XXXXXX in place, hence the mutable string. The recursive copy then puts the
  // contents of `from` into the new empty directory.
  std::string tmpl = (fs::temp_directory_path() / "pewbr-crash-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  fs::copy(from, path_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

WorkDir::~WorkDir() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int run(const std::string& dir, const Run& r) {
  return e2e::run_command(dir, r.argv, r.env, r.input, std::chrono::seconds(60)).status;
}

// LeakSanitizer's check at exit cannot run under a tracer.
Run under_strace(const Run& r, const std::vector<std::string>& options) {
  Run s = r;
  s.env.insert(s.env.begin(), "ASAN_OPTIONS=detect_leaks=0");
  // -f follows child processes, so calls made by programs the change starts are seen too; -qq
  // silences strace's own attach and exit messages.
  s.argv = {"/usr/bin/env", "strace", "-f", "-qq"};
  s.argv.insert(s.argv.end(), options.begin(), options.end());
  // "--" ends strace's options, so the program's own arguments that start with "-" stay with the
  // program.
  s.argv.push_back("--");
  s.argv.insert(s.argv.end(), r.argv.begin(), r.argv.end());
  return s;
}

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  // {"write","fsync"} gives "write,fsync", with no leading comma.
  for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

}  // namespace

std::string call_name(const std::string& line) {
  const auto space = line.find(' ');
  const auto open = line.find('(');
  // "1234  write(3, ...) = 5" yields "write"; lines such as "+++ exited with 0 +++" have no "("
  // and yield "".
  if (space == std::string::npos || open == std::string::npos || open < space) return "";
  const auto start = line.find_first_not_of(' ', space);  // strace pads short ids
  return line.substr(start, open - start);
}

Run killed_at(const Run& r, const std::string& call, int n) {
  // Only the nth traced call of that name is hit, and the trace text itself is discarded.
  return under_strace(r, {"-o", "/dev/null", "-e", "trace=" + call, "-e",
                          "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
}

std::map<std::string, int> count_calls(const std::string& prepared, const Run& r,
                                       const std::vector<std::string>& kinds) {
  WorkDir work(prepared);
  // The log lies beside the copy, not inside it, so it never enters the game's state; WorkDir does
  // not remove it, hence the explicit remove.
  const std::string log = work.path() + ".strace";
  run(work.path(), under_strace(r, {"-o", log, "-e", "trace=" + joined(kinds)}));
  std::istringstream lines(read_file(log));
  fs::remove(log);
  std::map<std::string, int> calls;
  for (std::string line; std::getline(lines, line);)
    if (const std::string name = call_name(line); !name.empty()) ++calls[name];
  return calls;
}

References references(const Scenario& s) {
  References refs;
  refs.game = std::make_unique<e2e::GameDir>();
  s.setup(*refs.game);
  refs.prepared = refs.game->path();
  const std::string untouched = s.state(refs.prepared);
  {
    WorkDir without(refs.prepared);
    run(without.path(), s.next);
    refs.before = s.state(without.path());
  }
  WorkDir with(refs.prepared);
  const int status = run(with.path(), s.change);
  // Compared right after the change, before the next program runs.
  refs.changed = s.state(with.path()) != untouched;
  if (status != 0 || !refs.changed)
    std::fprintf(stderr, "%s: the change without a kill: status %d, %s\n", s.name.c_str(),
                 status, refs.changed ? "changed the game" : "changed nothing");
  // Both references are taken after the next program, as check_after takes its state.
  run(with.path(), s.next);
  refs.after = s.state(with.path());
  return refs;
}

bool check_after(const Scenario& s, const References& refs, const std::string& dir,
                 const std::string& label) {
  const int status = run(dir, s.next);
  const std::string state = s.state(dir);
  if (state == refs.before || state == refs.after) return true;
  std::fprintf(stderr, "%s: VIOLATION at %s (next program's status %d)\n", s.name.c_str(),
               label.c_str(), status);
  // Long states are left out of the report.
  if (state.size() < 400)
    std::fprintf(stderr, "  before:%s\n  after: %s\n  found: %s\n", refs.before.c_str(),
                 refs.after.c_str(), state.c_str());
  return false;
}

bool tool_present(const std::string& tool) {
  // Runs through the shell; command -v exits 0 only when the tool is found.
  const std::string probe = "command -v " + tool + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) == 0) return true;
  std::fprintf(stderr, "crash: %s is needed and was not found on the PATH; install it\n",
               tool.c_str());
  return false;
}

}  // namespace crash
