#include "tests/crash/crash_support.h"

namespace crash {

int power_main(const std::vector<Scenario>&, int) { return 1; }

}  // namespace crash
