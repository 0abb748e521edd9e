// The caller's bytes: megabytes of anything, NULs, ESC sequences, 0xFF and
// overlong lines. The key reader never hands the game a line feed or the
// inside of an escape sequence, and line input keeps to its length and its
// allowed characters, whatever arrives.

#include <cstring>

#include "door/frame/text_helpers.h"
#include "kit/keys.h"
#include "kit/od.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The key reader alone, on a line that hands out the bytes and then hangs up.
void read_keys(const uint8_t* data, std::size_t size) {
  kit_test::fake_clock clk;
  kit_test::fake_terminal line{clk};
  line.type(std::string_view(reinterpret_cast<const char*>(data), size));
  // The first byte's low bit picks a UTF-8 caller.
  kit::key_reader keys(line, clk, size > 0 && (data[0] & 1) != 0);
  std::size_t got = 0;
  for (int k = keys.next(0); k != kit::kGone; k = keys.next(0)) {
    if (k == '\n') fuzz::fail("a line feed reached the game");
    if (k < 0 || k > 255) fuzz::fail("a key outside a byte");
    if (++got > size) fuzz::fail("more keys than bytes");
  }
}

// The game's prompts on the kit: a handle, a number, a y/n answer, until the
// caller hangs up.
void answer_prompts(const uint8_t* data, std::size_t size) {
  fuzz::caller c(data, size);
  kit_test::end_status([] {
    for (;;) {
      char handle[36];
      od_input_str(handle, 35, ' ', 'z');
      const std::size_t n = std::strlen(handle);
      if (n > 35) fuzz::fail("a handle longer than 35");
      for (std::size_t i = 0; i < n; ++i)
        if (handle[i] < ' ' || handle[i] > 'z') fuzz::fail("a handle character outside ' '..'z'");
      const int num = read_num();
      if (num < 0 || num > 99) fuzz::fail("a number outside 0..99");
      const char yn = read_yes_no();
      if (yn != 'Y' && yn != 'N') fuzz::fail("a y/n answer other than Y or N");
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  read_keys(data, size);
  answer_prompts(data, size);
  return 0;
}
