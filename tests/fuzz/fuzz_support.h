#pragma once
// What every fuzz target shares: the kit on a line fed from the fuzzer's
// bytes, and a scratch directory for files made of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/unit/kit_testing.h"

namespace fuzz {

// Fails the run loudly: libFuzzer keeps the input that got here.
[[noreturn]] void fail(const char* what);

// One scratch directory for the whole run.
const kit_test::temp_dir& scratch();

// The kit on a fake line whose caller types `bytes` and then hangs up.
struct caller : kit_test::session {
  caller(const uint8_t* data, std::size_t size, int emulation = 1) : kit_test::session(emulation) {
    line.type(std::string_view(reinterpret_cast<const char*>(data), size));
  }
};

}  // namespace fuzz
