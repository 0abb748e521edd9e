#pragma once
// Drop files: what the BBS tells the door about the caller.

#include <string>

namespace kit {

// drop_info::socket for a caller on standard input and output.
inline constexpr int kStdio = -1;

struct drop_info {
  std::string name;      // the caller's name as the BBS writes it (see read_drop_file)
  int emulation = 0;     // as od_control.user_emulation
  int minutes_left = 0;  // 0 = unknown, -1 = none left
  int socket = kStdio;   // the caller's socket handle
};

// Finds the drop file: DOOR32.SYS, DOOR.SYS, the node's DORINFOn.DEF,
// CHAIN.TXT, CALLINFO.BBS or SFDOORS.DAT, in that order. `info_path` names the
// file or the directory that holds it; empty means the working directory.
// File names match in any letter case. Returns "" when there is none, with
// `error` set if the file was `required` or named.
std::string find_drop_file(const std::string& info_path, int node, bool required,
                           std::string* error);

// Reads a drop file, its format told by its name. Only the lines the door
// needs are read. The caller's name keeps the BBS's letter case:
//   DOOR32.SYS line 6 (real name), line 7 (alias) when 6 is empty;
//   DOOR.SYS line 10; DORINFOn.DEF lines 7 and 8 joined by a blank;
//   CHAIN.TXT line 3 (real name), line 2 (alias) when 3 is empty;
//   CALLINFO.BBS line 1; SFDOORS.DAT line 2.
// False, with `error` naming the file and the line at fault, when a needed
// line is missing, a number is not one, or the name is empty.
bool read_drop_file(const std::string& path, drop_info* info, std::string* error);

}  // namespace kit
