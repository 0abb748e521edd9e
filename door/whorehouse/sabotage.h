#pragma once
// Hiring a whore to get another evangelist caught in a scandal. The victim
// is told at his next login who did it.

// Picks the victim among the other players.
void sabotage(int pn);
// Hires whore w for the attack on player p and settles the outcome.
void choose_whore(int pn, int p);
