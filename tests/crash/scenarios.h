#pragma once
// The changes the crash tests cut short: each is one program run on a game
// prepared for it, the program that comes next, and the part of the game the
// change must leave whole.

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace crash {

// One program run: its arguments (the program first), its environment and
// what it reads on standard input.
struct Run {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::string input;
};

struct Scenario {
  std::string name;
  // Prepares the game in a fresh directory.
  std::function<void(const e2e::GameDir&)> setup;
  // The change, run in a copy of the prepared game.
  Run change;
  // The program that starts after the change or its cut (and finishes what
  // the change left pending).
  Run next;
  // The part of the game the change writes, as text: it must equal what the
  // game shows after `next` alone or after the change and `next`.
  std::function<std::string(const std::string& dir)> state;
};

// Every scenario: the door's changes (a wire, sabotage, a spy's message,
// registration, God's broadcast and a win), a pbmaint day with deletions and
// pbreset --force.
std::vector<Scenario> scenarios();

// The bytes of a file, empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace crash
