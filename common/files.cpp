/*
 * Builds the bytes of each data file in a fresh game, checks a data file's state in a directory,
 * and turns a bad state into a message naming the working directory and a remedy. fresh_content
 * zero-fills the file to its size, then writes a blank encoded player record into every slot of
 * the player file, or the encoded day record at the start of the day file. Every other file stays
 * all zeros.
 */
#include "common/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "common/records.h"
#include "common/text_filter.h"

namespace common {

std::vector<uint8_t> fresh_content(const data_file& file, int delete_days) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(file.size), 0);
  if (std::string_view(file.name) == kPlayerFile.name) {
    const player_bytes blank = encode_player(blank_player());
    // Slot n starts at n * kPlayerSize, so kSlots * kPlayerSize must fit within kPlayerFile.size.
    for (int n = 0; n < kSlots; ++n)
      std::copy(blank.begin(), blank.end(), bytes.begin() + n * static_cast<long>(kPlayerSize));
  } else if (std::string_view(file.name) == kDayFile.name) {
    lastonxxx d;
    // Only the deletion limit is set here; the rest of the day record keeps lastonxxx's defaults.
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
  // lstat does not follow a symbolic link, so a link shows up as non-regular and counts as
  // unreadable. Any lstat error other than ENOENT also counts as unreadable.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? file_state::missing : file_state::unreadable;
  // access() must grant both read and write, because the programs write every file they open.
  if (!S_ISREG(st.st_mode) || access(path.c_str(), R_OK | W_OK) != 0) return file_state::unreadable;
  return st.st_size == file.size ? file_state::ok : file_state::wrong_size;
}

std::string working_directory() {
  // getcwd fills a PATH_MAX buffer and fails on a longer path, which then gets the placeholder
  // wording. On success the string is cut back at its terminating NUL.
  std::string dir(PATH_MAX, '\0');
  if (getcwd(dir.data(), dir.size()) == nullptr) return "(a directory that cannot be named)";
  dir.resize(std::strlen(dir.c_str()));
  return printable(dir);
}

std::string file_error(const data_file& file, file_state state, const char* otherwise) {
  const std::string where = "in the working directory (" + working_directory() + ")";
  const std::string name = std::string("data file ") + file.name;
  switch (state) {
    case file_state::missing:
      return name + " is missing " + where + "; if this is the game directory, run pbreset there; otherwise " +
             otherwise;
    case file_state::wrong_size:
      return name + " " + where + " has the wrong size; if this is the game directory, restore the game " +
             "from a backup or start a new one there with pbreset --force; otherwise " + otherwise;
    // The ok state has no message of its own and falls through to the permissions text shared with
    // unreadable.
    case file_state::ok:
    case file_state::unreadable:
      break;
  }
  return name + " " + where + " cannot be read and written; check its owner and permissions (every " +
         "account that runs the game's programs must read and write it)";
}

}  // namespace common
