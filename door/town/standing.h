#pragma once
// How players stand: one's own statistics, the scoreboard of all, and
// spying on a rival, who is told at his next login.

void view_stats(int pn);
void scores(int pn);
void spy(int pn);

// Lists the other players under `heading`, written in `colour`, and asks
// until one of them is chosen. 0 when nobody else plays (the caller was told).
// `committed`, when given, is called with pn once there is a rival to choose,
// before the caller is asked: the deed can no longer be called off.
int choose_rival(int pn, int colour, const char* heading, void (*committed)(int pn) = nullptr);
