/*
 * Turns the door's arguments into three globals, valid, node_on and wrong_arg, which main reads
 * after read_command_line. /D and /N also set od_control fields, so that finding the drop file
 * follows them.
 */
#include "door/frame/command_line.h"

#include <cstring>
#include <string_view>

#include "kit/od.h"

int valid = 0;
int node_on = 0;
const char* wrong_arg = nullptr;

const char* const kUsage =
    "usage: pewbr [/D<drop file or its directory>] [/N<node>]\n"
    "  One caller's visit to the game in the working directory. The BBS starts\n"
    "  the door in the game directory, the caller on standard input and output\n"
    "  (or on a socket named in DOOR32.SYS or DOOR.SYS).\n"
    "  /D<path>        the node's drop file, or the directory it is in (/D alone:\n"
    "                  the working directory)\n"
    "  /N<node>        the node, 1..255: its DORINFO<node>.DEF\n"
    "  no argument     a drop file in the working directory, or else local play:\n"
    "                  the door asks for a name\n"
    "  -D and -N work as /D and /N.\n"
    "  -h, --help, /?  show this text\n"
    "  --version       show the version\n"
    "  Environment: PEWBR_CHARSET=utf8|cp437, PEWBR_TELNET=0,\n"
    "  PEWBR_INACTIVITY=<seconds>; the sysop's guide and pewbr(6) say more.\n";

namespace {

bool is_switch(const char* arg) { return arg[0] == '/' || arg[0] == '-'; }

// The value a digit position contributes: its code with the 30h bits cleared.
int digit_value(char c) { return static_cast<unsigned char>(c) & 0xCF; }

}  // namespace

int parsecom(const char* arg) {
  const std::size_t len = std::strlen(arg);
  // The second character picks the switch, so an argument shorter than 2 characters falls to the
  // default.
  switch (len < 2 ? '\0' : arg[1]) {
    case 'D':
    case 'd':
      od_set_info_path(arg + 2);
      od_control.drop_file_required = true;
      valid = 1;
      break;
    case 'N':
    case 'n': {
      // Reads at most two digits after the letter: "/N12" gives 1*10+2 = 12, and "/N" alone gives
      // 0. Outside 1..255 the node is still stored, but `valid` is left as it was.
      int node = len > 2 ? digit_value(arg[2]) : 0;
      if (len > 3) node = node * 10 + digit_value(arg[3]);
      node_on = node;
      od_control.drop_file_required = true;
      if (node >= 1 && node <= 255) {
        valid = 1;
        // The node's DORINFOn.DEF, never a drop file left beside it.
        od_control.node_only = true;
      }
      break;
    }
    default:
      valid = 0;
  }
  return valid;
}

int read_command_line(int argc, char** argv) {
  // With no arguments, node 1 is played.
  if (argc <= 1) {
    node_on = 1;
    valid = 1;
    return valid;
  }
  // With no switch at all, the first argument is the wrong one.
  wrong_arg = argv[1];
  // Only the first two arguments are looked at. Arguments that are not switches are skipped, and
  // the last switch parsed decides the result.
  for (int i = 1; i <= 2 && i < argc; ++i) {
    if (!is_switch(argv[i])) continue;
    valid = parsecom(argv[i]);
    wrong_arg = valid ? nullptr : argv[i];
  }
  return valid;
}

info_request wanted_info(int argc, char** argv) {
  // Only the first argument is checked; an info switch anywhere else counts as an ordinary
  // argument.
  if (argc < 2) return info_request::none;
  const std::string_view arg = argv[1];
  if (arg == "--help" || arg == "-h" || arg == "/?") return info_request::help;
  if (arg == "--version") return info_request::version;
  return info_request::none;
}
