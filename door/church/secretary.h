#pragma once
// The church secretary's advice on how the game works. Her time costs the
// church 5 members a visit, though nobody says so.

void secretary_help(int pn);
