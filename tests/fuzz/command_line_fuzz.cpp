// The door's command line: arguments are the fuzzer's bytes split at NULs.
// Whatever they hold, the verdict is 0 or 1, the drop-file path is taken
// whole, and a lone /N switch is valid only with a node in 1..255.

#include <string>
#include <vector>

#include "door/frame/command_line.h"
#include "kit/od.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"pewbr"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  args.push_back(arg);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  valid = 0;
  node_on = 0;
  od_control = od_control_t{};
  const int ok = read_command_line(static_cast<int>(args.size()), argv.data());
  if (ok != valid || (ok != 0 && ok != 1)) fuzz::fail("the verdict is neither 0 nor 1");
  std::string drop_path;  // the text after the last /D read, whole
  for (std::size_t i = 1; i <= 2 && i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() >= 2 && (a[0] == '/' || a[0] == '-') && (a[1] == 'D' || a[1] == 'd')) drop_path = a.substr(2);
  }
  if (od_control.info_path != drop_path) fuzz::fail("the drop-file path is not the /D text, whole");
  const bool lone_node = args.size() == 2 && args[1].size() >= 2 &&
                         (args[1][0] == '/' || args[1][0] == '-') &&
                         (args[1][1] == 'N' || args[1][1] == 'n');
  if (lone_node && ok == 1 && (node_on < 1 || node_on > 255)) fuzz::fail("a node outside 1..255");
  return 0;
}
