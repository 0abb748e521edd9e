#pragma once
// The Dark Alley behind the whorehouse, and its crack house.

// The alley's four doors; returns on the green door or when fewer than 5
// minutes are left.
void back_door(int pn);
void crack_house(int pn);
