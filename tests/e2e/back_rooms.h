#pragma once
// A caller in the rooms behind the whorehouse: the restroom and the alley.

#include <string>

#include "tests/e2e/harness.h"

namespace e2e {

// One caller "Bob" in slot 1 with the given record, who walks from the main
// menu into a room with `to`, plays keys there and leaves the game with `out`.
struct BackRoom {
  GameDir dir;
  std::string to, out;
  BackRoom(const common::player& p, std::string to_keys, std::string out_keys);
  Result visit(const std::string& keys, unsigned seed = 1) const;
  common::player me() const;
  // Walks `door` into the whorehouse menu, then leaves Bob `plytime` minutes.
  void in_whorehouse_with(Door& door, int plytime) const;
};

}  // namespace e2e
