#pragma once
// Where the whorehouse leads: the restroom and, through the back door, the
// dark alley. Every way out of the whorehouse goes through these two.

void to_restroom(int pn);
void to_alley(int pn);
