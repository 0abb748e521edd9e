// Telnet from the caller's socket: hostile IAC sequences, negotiations in
// any order, subnegotiations cut short, commands split across reads. The
// filter never hands on more bytes than came in, answers no command with
// more than its own length, and gives back exactly what the door escaped.

#include <string>

#include "kit/telnet.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  // The first byte cuts the rest into reads of 1..16 bytes.
  const std::size_t step = 1 + data[0] % 16;
  kit::telnet_filter filter;
  std::string reply;
  std::size_t handed_on = 0;
  for (std::size_t at = 0; at < all.size(); at += step) {
    const std::string_view in = all.substr(at, step);
    reply.clear();
    handed_on += filter.decode(in, reply).size();
    if (reply.size() > in.size() + 2) fuzz::fail("an answer longer than the commands it answers");
  }
  if (handed_on > all.size()) fuzz::fail("more bytes handed on than came in");

  kit::telnet_filter fresh;
  std::string ignored;
  if (fresh.decode(kit::telnet_filter::escape(all), ignored) != all)
    fuzz::fail("escaped door bytes did not come back as they were");
  return 0;
}
