#pragma once
// Small helpers the kit's parts share.

#include <string>
#include <string_view>

namespace kit {

bool equal_nocase(std::string_view a, std::string_view b);
// Without leading and trailing blanks and tabs.
std::string trim(std::string_view s);

// The path of the regular file in `dir` called `name` in any letter case
// (BBSes and sysops differ: door32.sys, DOOR32.SYS, PbIntro.ans). An exact
// match wins, then the first match in byte order. "" when there is none.
std::string find_file_nocase(const std::string& dir, const std::string& name);

}  // namespace kit
