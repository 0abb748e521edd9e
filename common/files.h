#pragma once
// The seven data files of a game, in the game directory, and what a fresh
// game holds in each.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct data_file {
  const char* name;
  int64_t size;
};

inline constexpr data_file kPlayerFile{"pewbr.dat", 4425};
inline constexpr data_file kNameFile{"pbusr.dat", 900};
inline constexpr data_file kMessageFile{"msg.dat", 45000};
inline constexpr data_file kRecipientFile{"msgwaits.dat", 600};
inline constexpr data_file kDayFile{"pewbr.daz", 52};
inline constexpr data_file kGodFile{"pewbr.dpi", 100};
inline constexpr data_file kGraffitiFile{"graph.dat", 1600};

inline constexpr std::array<data_file, 7> kDataFiles{kPlayerFile,    kNameFile, kMessageFile,
                                                     kRecipientFile, kDayFile,  kGodFile,
                                                     kGraffitiFile};

constexpr int kDefaultDeleteDays = 14;

// The bytes of `file` in a fresh game with the given deletion limit.
std::vector<uint8_t> fresh_content(const data_file& file, int delete_days);

enum class file_state { ok, missing, wrong_size, unreadable };
// Whether `file` exists in `dir` with its proper size and may be read and
// written (both programs write every file they open). Anything but a regular
// file there, a symbolic link included, is unreadable.
file_state check_file(std::string_view dir, const data_file& file);
// A set-up error about `file`, which is in `state` (not ok) in the working
// directory: the directory, what is wrong and the remedy. `otherwise` is
// the remedy for a program started outside the game directory, e.g. "start
// the door in the game directory".
std::string file_error(const data_file& file, file_state state, const char* otherwise);
// The working directory as a message names it (printable ASCII only).
std::string working_directory();

}  // namespace common
