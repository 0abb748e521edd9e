// Display files a sysop put in the game directory: any bytes are sent as
// they are up to the first Ctrl-Z, whatever the caller's terminal.

#include "kit/od.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int emulation = data[0] % 5;
  const std::string art(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::scratch().write("fuzz_art.ans", art);
  fuzz::scratch().write("fuzz_art.asc", art);
  kit_test::working_dir here(fuzz::scratch().path);
  fuzz::caller c(nullptr, 0, emulation);
  if (!od_send_file("fuzz_art")) fuzz::fail("the display file was not found");
  if (c.seen() != art.substr(0, art.find('\x1a'))) fuzz::fail("the caller saw other bytes than the file's");
  return 0;
}
