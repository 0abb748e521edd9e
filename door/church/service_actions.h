#pragma once
// What a preacher can do during his service. Faith healing works for a
// preacher whose righteousness is 0 or less, Bible reading wins followers
// only for a righteous one; the sermon and the altar call stir the crowd or
// bring members and money; begging and crying wash away scandals.

void faith_heal(int pn);
void preach(int pn);
void read_bible(int pn);
void choir_sing(int pn);
void alter_call(int pn);
void beg(int pn);
void cry(int pn);
