#include "common/arguments.h"

#include <cstdio>
#include <string>

#include "common/version.h"

namespace common {

void print_version(const char* program) {
  std::printf("%s (Pewbrawl) %s\n", program, kVersion);
}

void name_wrong_argument(const char* program, const char* what, std::string_view arg) {
  std::string shown(arg);
  for (char& c : shown)
    if (c < 0x20 || c > 0x7e) c = '?';
  std::fprintf(stderr, "%s: %s '%s'\n", program, what, shown.c_str());
}

}  // namespace common
