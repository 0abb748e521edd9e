#pragma once
// How players stand: one's own statistics, the scoreboard of all, and
// spying on a rival, who is told at his next login.

void view_stats(int pn);
void scores(int pn);
void spy(int pn);
