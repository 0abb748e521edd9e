#pragma once
// What every program says for --version and for an argument it refuses.

#include <string_view>

namespace common {

// "<program> (Pewbrawl) <version>" on standard output.
void print_version(const char* program);

// "<program>: <what> '<arg>'" on standard error, e.g. "pbmaint: unknown
// argument '--bogus'". Bytes of the argument that are not printable ASCII
// show as '?'.
void name_wrong_argument(const char* program, const char* what, std::string_view arg);

}  // namespace common
