#pragma once
// The Grin -n- Bare it Bar: one drink a visit. Water may be blessed, the
// devil's brew makes the player drunk, coffee sobers him up.

void buy_drink(int pn);
void water(int pn);
void bad_drink(int pn, int drinknum);
void coffee(int pn);
