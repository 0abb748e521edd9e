/*
 * Each visit plays `to`, the keys and `out` in one session on the same directory, so Bob's record
 * carries over; in_whorehouse_with sets his minutes only once the live door shows the whorehouse
 * prompt.
 */
#include "tests/e2e/back_rooms.h"

#include <gtest/gtest.h>

#include <utility>

namespace e2e {

BackRoom::BackRoom(const common::player& p, std::string to_keys, std::string out_keys)
    : to(std::move(to_keys)), out(std::move(out_keys)) {
  dir.add_caller(1, "Bob", p);
}

Result BackRoom::visit(const std::string& keys, unsigned seed) const {
  return play(dir, to + keys + out, seed);
}

common::player BackRoom::me() const { return dir.player(1); }

void BackRoom::in_whorehouse_with(Door& door, int plytime) const {
  door.type(kToMenu + "I");
  EXPECT_TRUE(door.wait_for("What'll it be? >"));
  common::player p = me();
  p.plytime = static_cast<int16_t>(plytime);
  dir.set_player(1, p);
}

}  // namespace e2e
