// Display files a sysop put in the game directory: any bytes, any caller's
// terminal. What is sent stems from the text before the first Ctrl-Z only
// (the kit may translate it for the caller, within a bounded growth).

#include <algorithm>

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
  const std::size_t text = std::min(art.size(), art.find('\x1a'));
  if (text == 0 && !c.seen().empty()) fuzz::fail("an empty display file showed something");
  if (c.seen().size() > 16 * text + 16) fuzz::fail("a display file grew without bound on its way");
  return 0;
}
