// The league's packet reader: any bytes are read safely, as a signed packet
// and as a standings file; what reads encodes back to exactly the bytes read,
// and the table made of it shows only printable text.

#include <cstring>

#include "common/league_packet.h"
#include "common/league_table.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace lg = common::league;

void read_as(std::span<const uint8_t> bytes, bool signed_packet) {
  lg::packet p;
  if (lg::decode(bytes, signed_packet, p) != lg::fault::none) return;
  const std::vector<uint8_t> back = lg::encode(p);
  const std::size_t body = bytes.size() - (signed_packet ? lg::kSignatureSize : 0);
  if (back.size() != body || std::memcmp(back.data(), bytes.data(), body) != 0)
    fuzz::fail("a packet changed on its way through");
  const lg::table t = lg::rank(p);
  if (t.preachers.size() > lg::kTopPreachers) fuzz::fail("more than the top preachers");
  for (const lg::line& l : lg::lines(t, '*'))
    for (const char c : l.text)
      if (c < 0x20 || c > 0x7e) fuzz::fail("a byte from a packet reached the table raw");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  read_as(bytes, true);
  read_as(bytes, false);
  return 0;
}
