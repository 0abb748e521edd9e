#pragma once
// Reading a game without taking part in it, for the sysop's tools (pbscore,
// pbleague): each file is opened deny-none for one read and closed again,
// so a maintenance run never waits for them, and a door that opens the file
// alone at that very moment only retries once.

#include <cstdint>
#include <vector>

#include "common/files.h"
#include "common/records.h"

namespace common {

// All of `file` in the working directory, waiting while a door holds it
// alone for a transfer. A file that is missing, of the wrong size or stays
// held ends the program: one line on standard error, status 1.
std::vector<uint8_t> read_game_file(const data_file& file, const char* program);

struct seated {
  int slot;
  player record;
};
// Every player of the game, in slot order. A reset or a change left half-made
// by a dead program is finished first, and no reset starts meanwhile.
std::vector<seated> seated_players(const char* program);

}  // namespace common
