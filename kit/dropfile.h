#pragma once
// Drop files: what the BBS tells the door about the caller.

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// The longest caller's name the game keeps (its name table holds 35 bytes).
inline constexpr std::size_t kMaxNameLength = 35;

// drop_info::socket for a caller on standard input and output.
inline constexpr int kStdio = -1;

struct drop_info {
  std::string name;      // the caller's name as the BBS writes it (see read_drop_file)
  int emulation = 0;     // as od_control.user_emulation
  int minutes_left = 0;  // 0 = unknown, -1 = none left
  int socket = kStdio;   // the caller's socket handle
  bool telnet = true;    // on a socket, the door does the telnet work (see read_drop_file)
  std::string line;      // the caller's line as the file names it, for messages: "COM1:"
};

// Where to look for the drop file. `info_path` names the file or the
// directory that holds it; empty means the working directory. With
// `node_only` (the door was given /N) a directory is searched for the node's
// DORINFOn.DEF alone.
struct drop_search {
  std::string info_path;
  int node = 1;
  bool node_only = false;
  bool required = false;  // /D or /N was given: none found is an error
};

// Finds the drop file: in a directory, whichever of DOOR32.SYS, DOOR.SYS, the
// node's DORINFOn.DEF, CHAIN.TXT, CALLINFO.BBS and SFDOORS.DAT was written
// last (a BBS writes the door's file just before it starts the door; a node
// directory keeps the files of other doors), in that order when two were
// written at the same moment. File names match in any letter case. Returns ""
// when there is none, with `error` set (naming the place searched, or the
// system's reason) if the file was required or named.
std::string find_drop_file(const drop_search& search, std::string* error);

// Reads a drop file, its format told by its name. Only the lines the door
// needs are read. The caller's name keeps the BBS's letter case:
//   DOOR32.SYS line 6 (real name), line 7 (alias) when 6 is empty;
//   DOOR.SYS line 10; DORINFOn.DEF lines 7 and 8 joined by a blank;
//   CHAIN.TXT line 3 (real name), line 2 (alias) when 3 is empty;
//   CALLINFO.BBS line 1; SFDOORS.DAT line 2.
// A socket comes with telnet handling unless DOOR32.SYS line 4 names a BBS
// known to pass the socket through with the telnet work done (Synchronet).
// False, with `error` naming the file and the line at fault (or the system's
// reason when it cannot be read), when a needed line is missing, a number is
// not one, or the name is empty.
bool read_drop_file(const std::string& path, drop_info* info, std::string* error);

// Why the game cannot key a player on `name`: longer than kMaxNameLength, or
// holding a NUL or another control byte. "" when it can.
std::string unusable_name(std::string_view name);

}  // namespace kit
