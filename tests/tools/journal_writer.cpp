// Commits one change through the journal in the working directory, for the
// tests that kill a writer or signal it at a chosen system call.
//
//   journal_writer FILE:OFFSET:TEXT...
//
// Each argument is one after-image: TEXT's bytes at OFFSET of FILE. SIGTERM
// ends the program at once with status 3, as a door's second hang-up signal
// does. Status 0 when the change was committed, 1 with the cause on
// standard error when not, 2 for a bad argument.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/journal.h"

namespace {

void end_at_once(int) { _exit(3); }

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, end_at_once);
  platform::Change change;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto first = arg.find(':');
    const auto second = first == std::string::npos ? first : arg.find(':', first + 1);
    if (second == std::string::npos) {
      std::fprintf(stderr, "journal_writer: '%s' is not FILE:OFFSET:TEXT\n", argv[i]);
      return 2;
    }
    const std::string file = arg.substr(0, first);
    const uint64_t offset =
        std::strtoull(arg.substr(first + 1, second - first - 1).c_str(), nullptr, 10);
    const std::string text = arg.substr(second + 1);
    change.write(file.c_str(), offset,
                 std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  std::string error;
  if (!platform::journal::open(true, error) || !platform::journal::commit(change, error)) {
    std::fprintf(stderr, "journal_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
