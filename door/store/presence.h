#pragma once
// The door's mark of presence in the game, held for the whole visit, so that
// a reset waits until nobody plays.

namespace store {

// Marks this door present until it ends. While a reset is replacing the game
// it waits for the new one; a player file that cannot be marked ends the door
// with data_file_error().
void mark_presence();

}  // namespace store
