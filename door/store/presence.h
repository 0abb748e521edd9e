#pragma once
// The door's mark of presence in the game, held for the whole visit, so that
// a reset waits until nobody plays.

namespace store {

// Marks this door present until it ends. A reset cut short is finished
// first; while a reset is replacing the game it waits for the new one. A
// player file that cannot be marked, or a reset that cannot be finished,
// ends the door with a set-up error.
void mark_presence();

}  // namespace store
