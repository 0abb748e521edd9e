#pragma once
// Display files: screens of ANSI or plain art sent to the caller.

#include <string>
#include <vector>

namespace kit {

// The file to send for `name`. A name with an extension means exactly that
// file. Without one, the richest variant the emulation allows comes first:
// .rip (RIP), .avt (AVATAR), .ans (ANSI), then .asc for everyone. Each variant
// is looked for in all of `dirs` before the next plainer one, so a sysop's
// copy in an earlier directory replaces the same variant in a later one.
// File names match in any letter case. "" when nothing fits.
std::string find_display_file(const std::string& name, int emulation, const std::vector<std::string>& dirs);

// The installed art: <directory of the running program>/../share/pewbr/art.
std::string art_dir();

}  // namespace kit
