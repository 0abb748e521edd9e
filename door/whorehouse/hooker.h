#pragma once
// The hooker's advice: she talks for money, takes a big spender upstairs and
// has Bruno throw a freeloader out the back.

void hooker_help(int pn);
