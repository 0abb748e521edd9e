#pragma once
// Display files: screens of ANSI or plain art sent to the caller.

#include <string>
#include <vector>

namespace kit {

// The file to send for `name`. A name with an extension means exactly that
// file. Without one, the richest variant the emulation allows comes first:
// RIP .rip, .ans, .asc; AVATAR .avt, .ans, .asc; ANSI .ans, .asc; ASCII .asc;
// max graphics all four. For a `utf8` caller each variant is first looked for
// drawn in UTF-8 (name.utf8.ans before name.ans). Each variant
// is looked for in all of `dirs` before the next plainer one, so a sysop's
// copy in an earlier directory replaces the same variant in a later one.
// File names match in any letter case. "" when nothing fits.
std::string find_display_file(const std::string& name, int emulation, bool utf8,
                              const std::vector<std::string>& dirs);

// The installed art: <directory of the running program>/../share/pewbr/art.
std::string art_dir();

}  // namespace kit
