#pragma once
// The league's packets and its standings file. A board's packet carries its
// players' standings; the hub's table carries every board's. Both share one
// layout, little-endian at fixed offsets:
//
//   header   magic "PBLEAGUE", format version, kind, league name, sender's
//            address, game day (YYYYMMDD), sequence, number of boards
//   board    address, name, game day, sequence, players (0..24), their
//            total membership, number of rows that follow
//   row      handle, church name, members, righteousness, money (float), won
//   ...      then the next board
//   64 bytes Ed25519 signature of everything before it (packets only)
//
// A board's packet has a row for every player; the hub's table keeps only
// the rows of the league's top preachers, so its size grows with the boards
// alone. The standings file (pbleague.dat) is the same without a signature:
// kind `held`, the sequence of the newest table taken. Decoding checks the
// layout only; who signed what is pbleague's business.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/records.h"

namespace common::league {

inline constexpr const char* kStandingsFile = "pbleague.dat";
inline constexpr const char* kConfigFile = "league.ini";

inline constexpr uint16_t kVersion = 1;
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kMaxRows = 24;
// No packet or standings file may be larger: room for about 1500 full boards.
inline constexpr std::size_t kMaxSize = 4u << 20;

enum class kind : uint8_t { board = 1, table = 2, held = 3 };

using name_field = text_field<41>;     // a league's or a board's name, at most 40 characters
using address_field = text_field<24>;  // "zone:net/node"

struct row {
  text_field<36> handle;
  text_field<61> church;
  int16_t congsize = 0;
  int16_t rightlvl = 0;
  float money = 0.0f;
  bool won = false;
  bool operator==(const row&) const = default;
};

struct standings {
  address_field address;
  name_field name;
  int32_t day = 0;
  uint64_t sequence = 0;
  int players = 0;      // 0..24
  int32_t members = 0;  // the players' total membership
  std::vector<row> rows;
  bool operator==(const standings&) const = default;
};

struct packet {
  kind what = kind::board;
  name_field league;
  address_field sender;
  int32_t day = 0;
  uint64_t sequence = 0;
  std::vector<standings> boards;
  bool operator==(const packet&) const = default;
};

inline constexpr std::size_t kHeaderSize = 8 + 2 + 1 + 41 + 24 + 4 + 8 + 2;
inline constexpr std::size_t kBoardSize = 24 + 41 + 4 + 8 + 1 + 4 + 1;
inline constexpr std::size_t kRowSize = 36 + 61 + 2 + 2 + 4 + 1;

enum class fault { none, truncated, magic, version, malformed };
// "is truncated", "is not a league packet", ...
const char* fault_text(fault f);

// The bytes of `p` without a signature.
std::vector<uint8_t> encode(const packet& p);
// Reads a packet whose last kSignatureSize bytes are its signature
// (`signed_packet`) or a standings file (not). Any bytes are safe to read.
fault decode(std::span<const uint8_t> bytes, bool signed_packet, packet& out);

// Reads `fd` to its end, but at most kMaxSize + 1 bytes, so that an
// oversized file shows as one.
bool read_bounded(int fd, std::vector<uint8_t>& bytes);

// The standings of a board's players.
row row_of(const player& p, bool won);
// Adds a player's row to his board's standings.
void add_row(standings& b, const row& r);

}  // namespace common::league
