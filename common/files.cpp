#include "common/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/records.h"

namespace common {

std::vector<uint8_t> fresh_content(const data_file& file, int delete_days) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(file.size), 0);
  if (std::string_view(file.name) == kPlayerFile.name) {
    const player_bytes blank = encode_player(blank_player());
    for (int n = 0; n < kSlots; ++n)
      std::copy(blank.begin(), blank.end(), bytes.begin() + n * static_cast<long>(kPlayerSize));
  } else if (std::string_view(file.name) == kDayFile.name) {
    lastonxxx d;
    d.delete_days = static_cast<int16_t>(delete_days);
    const auto b = encode_laston(d);
    std::copy(b.begin(), b.end(), bytes.begin());
  }
  return bytes;
}

file_state check_file(std::string_view dir, const data_file& file) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += file.name;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? file_state::missing : file_state::unreadable;
  if (!S_ISREG(st.st_mode) || access(path.c_str(), R_OK | W_OK) != 0) return file_state::unreadable;
  return st.st_size == file.size ? file_state::ok : file_state::wrong_size;
}

const char* problem_text(file_state state) {
  switch (state) {
    case file_state::ok:
      return "is in order";
    case file_state::missing:
      return "is missing";
    case file_state::wrong_size:
      return "has the wrong size";
    case file_state::unreadable:
      break;
  }
  return "cannot be read and written";
}

const char* remedy_text(file_state state) {
  return state == file_state::unreadable ? "check its permissions"
                                         : "run pbreset in the game directory to set up the game";
}

}  // namespace common
