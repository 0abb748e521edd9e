/*
 * Encodes and decodes the game's fixed-size records byte by byte at fixed offsets, so the disk
 * layout never depends on struct padding or host byte order. The integer helpers build
 * little-endian values from unsigned pieces. Money takes the same 32-bit path as a bit pattern,
 * and text fields are copied whole.
 */
#include "common/records.h"

#include <bit>
#include <cstring>

namespace common {

// Bytes FF FF make 0xFFFF, which the cast turns into -1.
int16_t get_i16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

void put_i16(uint8_t* p, int16_t v) {
  // Casting to unsigned first gives the two's-complement bits, so -2 becomes 0xFFFE and is written
  // FE FF.
  const auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>(u >> 8);
}

int32_t get_i32(const uint8_t* p) {
  // Each byte is widened to uint32_t before shifting, so the top byte never shifts into an int's
  // sign bit.
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);
}

void put_i32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

// The float's 32 bits travel unchanged, so money reads back exactly as it was written.
float get_f32(const uint8_t* p) { return std::bit_cast<float>(get_i32(p)); }
void put_f32(uint8_t* p, float v) { put_i32(p, std::bit_cast<int32_t>(v)); }

namespace {

template <std::size_t N>
void put_text(uint8_t* p, const text_field<N>& t) {
  // All N bytes are copied, including any after the terminating NUL, so a record round-trips byte
  // for byte.
  std::memcpy(p, t.bytes.data(), N);
}

template <std::size_t N>
void get_text(const uint8_t* p, text_field<N>& t) {
  std::memcpy(t.bytes.data(), p, N);
}

}  // namespace

player blank_player() {
  player p;
  p.street = 1;
  p.plytime = 1000;
  p.money = 35000.0f;
  return p;
}

player_bytes encode_player(const player& p) {
  player_bytes b{};
  uint8_t* d = b.data();
  // Fields lie back to back: name at 0, handle at 36, church name at 72 for 61 bytes, so the first
  // integer starts at 133. The last field, drunk, ends at byte 176, which fills all 177 bytes.
  put_text(d + 0, p.name);
  put_text(d + 36, p.handle);
  put_text(d + 72, p.churchnam);
  put_i16(d + 133, p.street);
  put_i16(d + 135, p.plytime);
  put_i16(d + 137, p.inv);
  put_i16(d + 139, p.church);
  put_i16(d + 141, p.congsize);
  put_i16(d + 143, p.checks);
  put_i16(d + 145, p.radtime);
  put_i16(d + 147, p.tvtime);
  put_i16(d + 149, p.wardrobe);
  put_i16(d + 151, p.inventory);
  put_i16(d + 153, p.scandal);
  put_i16(d + 155, p.choir);
  put_i32(d + 157, p.handouts.award);
  put_i16(d + 161, p.handouts.ccard);
  put_i16(d + 163, p.handouts.badname);
  put_i16(d + 165, p.handouts.olimit);
  put_f32(d + 167, p.money);
  put_i16(d + 171, p.rightlvl);
  put_i16(d + 173, p.svcfact);
  put_i16(d + 175, p.drunk);
  return b;
}

// The fixed-extent span makes callers hand over exactly kPlayerSize bytes.
player decode_player(std::span<const uint8_t, kPlayerSize> bytes) {
  const uint8_t* d = bytes.data();
  player p;
  get_text(d + 0, p.name);
  get_text(d + 36, p.handle);
  get_text(d + 72, p.churchnam);
  p.street = get_i16(d + 133);
  p.plytime = get_i16(d + 135);
  p.inv = get_i16(d + 137);
  p.church = get_i16(d + 139);
  p.congsize = get_i16(d + 141);
  p.checks = get_i16(d + 143);
  p.radtime = get_i16(d + 145);
  p.tvtime = get_i16(d + 147);
  p.wardrobe = get_i16(d + 149);
  p.inventory = get_i16(d + 151);
  p.scandal = get_i16(d + 153);
  p.choir = get_i16(d + 155);
  p.handouts.award = get_i32(d + 157);
  p.handouts.ccard = get_i16(d + 161);
  p.handouts.badname = get_i16(d + 163);
  p.handouts.olimit = get_i16(d + 165);
  p.money = get_f32(d + 167);
  p.rightlvl = get_i16(d + 171);
  p.svcfact = get_i16(d + 173);
  p.drunk = get_i16(d + 175);
  return p;
}

std::array<uint8_t, kLastonSize> encode_laston(const lastonxxx& d) {
  std::array<uint8_t, kLastonSize> b{};
  put_i16(b.data(), d.delete_days);
  // Slot n's count sits at 2 + 2n, so slot 24 takes bytes 50 and 51 and the record is 52 bytes.
  for (int n = 0; n < kSlots; ++n) put_i16(b.data() + 2 + 2 * n, d.days_since[n]);
  return b;
}

lastonxxx decode_laston(std::span<const uint8_t, kLastonSize> bytes) {
  lastonxxx d;
  d.delete_days = get_i16(bytes.data());
  for (int n = 0; n < kSlots; ++n) d.days_since[n] = get_i16(bytes.data() + 2 + 2 * n);
  return d;
}

std::array<uint8_t, kGodSize> encode_god(const godxxx& g) {
  std::array<uint8_t, kGodSize> b{};
  put_i16(b.data(), g.won);
  put_i16(b.data() + 2, g.talked);
  return b;
}

godxxx decode_god(std::span<const uint8_t, kGodSize> bytes) {
  return godxxx{get_i16(bytes.data()), get_i16(bytes.data() + 2)};
}

std::array<uint8_t, kNameTableSize> encode_names(const name_table& t) {
  std::array<uint8_t, kNameTableSize> b{};
  // Each slot's name takes 36 bytes starting at n * 36; 25 slots fill 900 bytes.
  for (int n = 0; n < kSlots; ++n) put_text(b.data() + n * kNameSize, t[n]);
  return b;
}

name_table decode_names(std::span<const uint8_t, kNameTableSize> bytes) {
  name_table t;
  for (int n = 0; n < kSlots; ++n) get_text(bytes.data() + n * kNameSize, t[n]);
  return t;
}

}  // namespace common
