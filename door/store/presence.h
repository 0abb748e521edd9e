#pragma once
// The door's marks in the game, held for the whole visit: its presence, so
// that a reset waits until nobody plays, and its player's slot, so that the
// maintenance run does not delete a player who is playing.

namespace store {

// Marks this door present until it ends. A reset cut short is finished
// first; while a reset is replacing the game it waits for the new one. A
// player file that cannot be marked, or a reset that cannot be finished,
// ends the door with a set-up error.
void mark_presence();

// Marks slot pn as played until the door ends (or marks another slot). While
// the maintenance run is deleting that slot's player it waits; afterwards the
// caller must check that the slot is still his.
void mark_slot(int pn);

}  // namespace store
