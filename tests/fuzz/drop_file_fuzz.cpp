// Drop files written by other programs: any bytes under any drop file's
// name are read without a crash; a file that reads well gives a name, and
// one that does not says what is wrong.

#include <iterator>

#include "kit/dropfile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"DOOR32.SYS", "DOOR.SYS",     "DORINFO1.DEF",
                                       "CHAIN.TXT",  "CALLINFO.BBS", "SFDOORS.DAT"};
  const char* name = kNames[data[0] % std::size(kNames)];
  const std::string path = fuzz::scratch().write(
      name, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  kit::drop_info info;
  std::string error;
  if (kit::read_drop_file(path, &info, &error)) {
    if (info.name.empty()) fuzz::fail("a drop file read well without a name");
  } else if (error.empty()) {
    fuzz::fail("a drop file failed without saying why");
  }
  return 0;
}
