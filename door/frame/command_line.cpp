#include "door/frame/command_line.h"

#include <cstring>

#include "kit/od.h"

int valid = 0;
int node_on = 0;

namespace {

bool is_switch(const char* arg) { return arg[0] == '/' || arg[0] == '-'; }

// The value a digit position contributes: its code with the 30h bits cleared.
int digit_value(char c) { return static_cast<unsigned char>(c) & 0xCF; }

}  // namespace

int parsecom(const char* arg) {
  const std::size_t len = std::strlen(arg);
  switch (len < 2 ? '\0' : arg[1]) {
    case 'D':
    case 'd':
      od_set_info_path(arg + 2);
      od_control.drop_file_required = true;
      valid = 1;
      break;
    case 'N':
    case 'n': {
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
  if (argc <= 1) {
    node_on = 1;
    valid = 1;
    return valid;
  }
  for (int i = 1; i <= 2 && i < argc; ++i)
    if (is_switch(argv[i])) valid = parsecom(argv[i]);
  return valid;
}
