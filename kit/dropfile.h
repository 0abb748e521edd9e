#pragma once
// Drop files: what the BBS tells the door about the caller.

#include <string>

namespace kit {

struct drop_info {
  std::string name;      // the caller's real name (DOOR32.SYS: else his alias), in the BBS's letter case
  int emulation = 0;     // as od_control.user_emulation
  int minutes_left = 0;  // 0 = unknown
  int node = 0;          // 0 = not in the file
};

// Finds the drop file: DOOR32.SYS, DOOR.SYS or the node's DORINFOn.DEF.
// `info_path` names the file or the directory that holds it; empty means the
// working directory. File names match in any letter case. Returns "" when
// there is none, with `error` set if the file was `required` or named.
std::string find_drop_file(const std::string& info_path, int node, bool required,
                           std::string* error);

// Reads DOOR32.SYS, DOOR.SYS or DORINFOn.DEF, told apart by the file name.
// False, with `error` naming the file and the fault, when it is unusable.
bool read_drop_file(const std::string& path, drop_info* info, std::string* error);

}  // namespace kit
