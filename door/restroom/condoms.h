#pragma once
// The condom machine on the restroom wall.

void buy_condoms(int pn);
// Robbing the machine; it stays empty for the rest of this run of the door.
void break_condom(int pn);
