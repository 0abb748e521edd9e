// Crash tests of the changes that write more than one record or file.
//
//   crash kill [SCENARIO...] [--limit N]
//     Kills the change before each of its writes, renames, truncations and
//     flushes in turn (strace's fault injection: SIGKILL at the Nth call of
//     one system call), starts the next program, and checks that the game
//     equals the state before the change or after it. --limit N tries at
//     most N kill points of each system call (spread over all of them);
//     0 tries every one.
//   crash power [SCENARIO...] [--images N]
//     Power cuts: records the change's writes and flushes (strace), builds
//     crash images from them and checks each after the next program's
//     recovery (see power_cut.cpp).
//   crash full-disk
//     The changes on a small tmpfs filled up (see full_disk.cpp).
//
// Prints the kill points or images tried and the violations; exits 1 when
// there is a violation or a tool is missing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/crash/crash_support.h"
#include "tests/crash/scenarios.h"

namespace crash {
namespace {

namespace fs = std::filesystem;

// The system calls that change files, as the programs make them.
const std::vector<std::string> kKinds = {"pwrite64", "write",     "ftruncate", "fsync",
                                         "fdatasync", "rename",   "renameat",  "renameat2",
                                         "unlinkat",  "mkdir",    "fallocate"};

// The kill points to try of `calls` calls: every one up to `limit`, else
// `limit` of them spread evenly, the first and the last included.
std::vector<int> kill_points(int calls, int limit) {
  std::vector<int> points;
  if (limit == 0 || calls <= limit) {
    for (int n = 1; n <= calls; ++n) points.push_back(n);
    return points;
  }
  for (int i = 0; i < limit; ++i) points.push_back(1 + i * (calls - 1) / (limit - 1));
  return points;
}

struct Tally {
  int tried = 0;
  int violations = 0;
};

Tally kill_scenario(const Scenario& s, const References& refs, int limit) {
  Tally t;
  const std::map<std::string, int> calls = count_calls(refs.prepared, s.change, kKinds);
  if (calls.empty()) {
    std::fprintf(stderr, "%s: the change made no call to kill\n", s.name.c_str());
    ++t.violations;
  }
  for (const auto& [kind, n] : calls) {
    int tried = 0;
    int bad = 0;
    for (const int point : kill_points(n, limit)) {
      WorkDir work(refs.prepared);
      const int status = run(work.path(), killed_at(s.change, kind, point));
      if (status != 128 + 9) {
        std::fprintf(stderr, "%s: %s call %d of %d: not killed (status %d)\n", s.name.c_str(),
                     kind.c_str(), point, n, status);
        ++bad;
        continue;
      }
      ++tried;
      if (!check_after(s, refs, work.path(), kind + " call " + std::to_string(point))) ++bad;
    }
    std::printf("  %-13s %-10s %3d calls, %3d kill points tried, %d violations\n", s.name.c_str(),
                kind.c_str(), n, tried, bad);
    t.tried += tried;
    t.violations += bad;
  }
  return t;
}

int kill_main(const std::vector<Scenario>& chosen, int limit) {
  Tally all;
  for (const Scenario& s : chosen) {
    const References refs = references(s);
    if (!refs.changed) ++all.violations;
    const Tally t = kill_scenario(s, refs, limit);
    all.tried += t.tried;
    all.violations += t.violations;
  }
  std::printf("kill points tried: %d, violations: %d\n", all.tried, all.violations);
  return all.violations == 0 && all.tried > 0 ? 0 : 1;
}

int usage() {
  std::fputs(
      "usage: crash kill [SCENARIO...] [--limit N]\n"
      "       crash power [SCENARIO...] [--images N]\n"
      "       crash full-disk\n",
      stderr);
  return 2;
}

}  // namespace
}  // namespace crash

int main(int argc, char** argv) {
  using namespace crash;
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  if (mode == "full-disk") return full_disk_main();
  int number = -1;
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--limit" || arg == "--images") && i + 1 < argc)
      number = std::atoi(argv[++i]);
    else
      names.push_back(arg);
  }
  std::vector<Scenario> chosen;
  for (Scenario& s : scenarios())
    for (const std::string& n : names)
      if (n == "all" || n == s.name) chosen.push_back(s);
  if (chosen.empty()) return usage();
  if (!tool_present("strace")) return 1;
  if (mode == "kill") return kill_main(chosen, number < 0 ? 40 : number);
  if (mode == "power") return power_main(chosen, number < 0 ? 64 : number);
  return usage();
}
