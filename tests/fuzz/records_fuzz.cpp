// Record decoding: any bytes decode, every text reads within its width, and
// encoding gives back exactly the bytes read, so a door never changes a
// record it did not mean to change.

#include <algorithm>
#include <array>
#include <cstring>

#include "common/records.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

template <std::size_t N, class Decode, class Encode>
void round_trip(const uint8_t* data, std::size_t size, Decode decode, Encode encode) {
  std::array<uint8_t, N> bytes{};
  std::memcpy(bytes.data(), data, std::min(size, N));
  const auto back = encode(decode(std::span<const uint8_t, N>(bytes)));
  if (!std::equal(back.begin(), back.end(), bytes.begin())) fuzz::fail("a record changed on its way through");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  round_trip<common::kPlayerSize>(data, size, common::decode_player, common::encode_player);
  round_trip<common::kLastonSize>(data, size, common::decode_laston, common::encode_laston);
  round_trip<common::kGodSize>(data, size, common::decode_god, common::encode_god);
  round_trip<common::kNameTableSize>(data, size, common::decode_names, common::encode_names);
  common::player_bytes bytes{};
  std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
  const common::player p = common::decode_player(bytes);
  if (p.handle.str().size() > 36 || p.name.str().size() > 36 || p.churchnam.str().size() > 61)
    fuzz::fail("a text read past its width");
  return 0;
}
