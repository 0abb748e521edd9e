#pragma once
// The Filthy Restroom inside the whorehouse: the toilet, the condom machine
// and the graffiti walls.

// The restroom menu; returns on X or when fewer than 5 minutes are left.
void restroom(int pn);

void use_toilet(int pn);
void clean_toilet(int pn);
void pray_toilet(int pn);
void wash_hands(int pn);
void r_masturbate(int pn);
