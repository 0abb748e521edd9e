#pragma once
// God's judgement at login. The divine records (pewbr.dpi) say whether the
// game has been won; God speaks only to a player whose church stands on the
// last street, and makes him the winner when He has nothing left to complain
// about.

// Returns the slot of the player who has won (an earlier winner, or pn
// after a win just now), or 0.
int talk_to_god(int pn);
