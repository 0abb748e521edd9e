/*
 * Fuzz targets abort loudly on failure and share one scratch directory for the run.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

const kit_test::temp_dir& scratch() {
  // Built on the first call and kept until the program exits.
  static const kit_test::temp_dir dir;
  return dir;
}

}  // namespace fuzz
