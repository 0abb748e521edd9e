#pragma once
// Record layouts of the game's data files, shared by the door and pbmaint.
// Every record is encoded and decoded byte by byte, little-endian; money is
// an IEEE single-precision float as on disk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text_filter.h"

namespace common {

constexpr int kSlots = 25;        // player slots 0..24; slot 0 never holds a player
constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 24;

// A NUL-terminated text of fixed width as it lies on disk. All N bytes are
// kept, so a record reads back and writes out unchanged.
template <std::size_t N>
struct text_field {
  std::array<char, N> bytes{};

  std::string str() const {
    std::size_t n = 0;
    while (n < N && bytes[n] != '\0') ++n;
    return std::string(bytes.data(), n);
  }
  // Stores at most N - 1 characters and zero-fills the rest.
  void set(std::string_view s) {
    bytes.fill('\0');
    const std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
    for (std::size_t i = 0; i < n; ++i) bytes[i] = s[i];
  }
  // The text as it may reach a screen: through printable().
  std::string shown() const { return printable(str()); }
  bool empty() const { return bytes[0] == '\0'; }
  bool operator==(const text_field&) const = default;
};

struct welfare {
  int32_t award = 0;
  int16_t ccard = 0;
  int16_t badname = 0;
  int16_t olimit = 0;
  bool operator==(const welfare&) const = default;
};

struct player {
  text_field<36> name;
  text_field<36> handle;
  text_field<61> churchnam;
  int16_t street = 0;
  int16_t plytime = 0;
  int16_t inv = 0;
  int16_t church = 0;
  int16_t congsize = 0;
  int16_t checks = 0;
  int16_t radtime = 0;
  int16_t tvtime = 0;
  int16_t wardrobe = 0;
  int16_t inventory = 0;
  int16_t scandal = 0;
  int16_t choir = 0;
  welfare handouts;
  float money = 0.0f;
  int16_t rightlvl = 0;
  int16_t svcfact = 0;
  int16_t drunk = 0;
  bool operator==(const player&) const = default;
};

constexpr std::size_t kPlayerSize = 177;
using player_bytes = std::array<uint8_t, kPlayerSize>;

// The record of a free slot: zeros but street 1, plytime 1000, money 35000.
player blank_player();
player_bytes encode_player(const player& p);
player decode_player(std::span<const uint8_t, kPlayerSize> bytes);

// Day tracking (pewbr.daz).
struct lastonxxx {
  int16_t delete_days = 0;
  std::array<int16_t, kSlots> days_since{};
  bool operator==(const lastonxxx&) const = default;
};
constexpr std::size_t kLastonSize = 52;
std::array<uint8_t, kLastonSize> encode_laston(const lastonxxx& d);
lastonxxx decode_laston(std::span<const uint8_t, kLastonSize> bytes);

// Divine records (pewbr.dpi): one per slot.
struct godxxx {
  int16_t won = 0;
  int16_t talked = 0;
  bool operator==(const godxxx&) const = default;
};
constexpr std::size_t kGodSize = 4;
constexpr int16_t kWon = 69;
std::array<uint8_t, kGodSize> encode_god(const godxxx& g);
godxxx decode_god(std::span<const uint8_t, kGodSize> bytes);

// User-name table (pbusr.dat): the BBS name of the player in each slot.
constexpr std::size_t kNameSize = 36;
using name_entry = text_field<kNameSize>;
using name_table = std::array<name_entry, kSlots>;
constexpr std::size_t kNameTableSize = kNameSize * kSlots;
std::array<uint8_t, kNameTableSize> encode_names(const name_table& t);
name_table decode_names(std::span<const uint8_t, kNameTableSize> bytes);

// Message queue: msg.dat holds the texts, msgwaits.dat the recipient of each.
constexpr int kMessages = 600;
constexpr std::size_t kMessageSize = 75;  // at most 74 characters and a NUL
using message_text = text_field<kMessageSize>;
// One signed byte per message slot: the recipient's player slot, <= 0 free.
using recipient_table = std::array<int8_t, kMessages>;

// Little-endian helpers for codecs elsewhere (graffiti, tests).
int16_t get_i16(const uint8_t* p);
void put_i16(uint8_t* p, int16_t v);
int32_t get_i32(const uint8_t* p);
void put_i32(uint8_t* p, int32_t v);
float get_f32(const uint8_t* p);
void put_f32(uint8_t* p, float v);

}  // namespace common
