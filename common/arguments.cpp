/*
 * Writes the shared version line and the refusal of a bad argument, whose bytes go through
 * printable() first.
 */
#include "common/arguments.h"

#include <cstdio>

#include "common/text_filter.h"
#include "common/version.h"

namespace common {

void print_version(const char* program) {
  std::printf("%s (Pewbrawl) %s\n", program, kVersion);
}

void name_wrong_argument(const char* program, const char* what, std::string_view arg) {
  std::fprintf(stderr, "%s: %s '%s'\n", program, what, printable(arg).c_str());
}

}  // namespace common
