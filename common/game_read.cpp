#include "common/game_read.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/game_reset.h"
#include "platform/journal.h"
#include "platform/shared_file.h"
#include "platform/timing.h"

namespace common {
namespace {

// A door holds a file for one transfer; a file still held after this long
// is held by something else.
constexpr int kRetryMs = 10;
constexpr int kAttempts = 500;

[[noreturn]] void fail(const char* program, const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", program, error.c_str());
  std::exit(1);
}

// Marks this program present, so that no reset starts while it reads, after
// finishing a reset that was cut short, and finishes whatever change a dead
// program left half-made in the journal (a game without one has none).
void enter_to_read(const char* program, platform::LockHolder& present) {
  if (std::string cause; enter_game(true, present, cause) == entry::unfinished)
    fail(program, cause);
  if (std::string error; !platform::journal::open(false, error)) fail(program, error);
}

}  // namespace

std::vector<uint8_t> read_game_file(const data_file& file, const char* program) {
  platform::SharedFile f;
  platform::OpenResult r = platform::OpenResult::conflict;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    r = f.open(file.name, platform::Access::read, platform::Sharing::deny_none);
    if (r != platform::OpenResult::conflict) break;
    platform::retry_wait_ms(kRetryMs);
  }
  const std::string elsewhere = std::string("run ") + program + " in the game directory";
  const auto error = [&](file_state state) { return file_error(file, state, elsewhere.c_str()); };
  if (r == platform::OpenResult::missing) fail(program, error(file_state::missing));
  if (r == platform::OpenResult::conflict)
    fail(program, std::string("data file ") + file.name + " in the working directory (" + working_directory() +
                      ") stayed held by another program; try again later");
  if (r != platform::OpenResult::ok) fail(program, error(file_state::unreadable));
  if (f.size() != file.size) fail(program, error(file_state::wrong_size));
  std::vector<uint8_t> bytes(static_cast<std::size_t>(file.size));
  if (!f.read_at(0, bytes)) fail(program, error(file_state::unreadable));
  return bytes;
}

std::vector<seated> seated_players(const char* program) {
  platform::LockHolder present;
  enter_to_read(program, present);
  const auto name_bytes = read_game_file(kNameFile, program);
  const auto records = read_game_file(kPlayerFile, program);
  const name_table names =
      decode_names(std::span<const uint8_t, kNameTableSize>(name_bytes.data(), kNameTableSize));
  std::vector<seated> players;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (names[slot].empty()) continue;
    const uint8_t* at = records.data() + slot * kPlayerSize;
    players.push_back({slot, decode_player(std::span<const uint8_t, kPlayerSize>(at, kPlayerSize))});
  }
  return players;
}

}  // namespace common
