#pragma once
// The league table, offered after the scoreboard when the sysop has joined
// the board to a league (league.ini in the game directory).

// Whether this game belongs to a league.
bool league_configured();
// Shows the standings pbleague keeps, a page at a time.
void league_standings();
