#pragma once
// The restroom walls: ten lines of graffiti in graph.dat, shared by every
// node.

void read_walls();
void write_walls(int pn);
void scrub_walls(int pn);
