#pragma once
// The player's own church: recruiting the choir, the day's service, the
// secretary's advice, and three deeds that trade time, money, righteousness
// and scandal against each other. The deeds are allowed once per login (the
// secretary scene once per run of the door; one run serves one login).

// The church menu; the main menu lets a player in only when he owns a
// church with at least one member.
void church_menu(int pn);
