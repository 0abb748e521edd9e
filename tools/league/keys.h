#pragma once
// This board's signing key (league.key, beside the data files), the sequence
// of the last packet it signed (league.seq, beside the key), and Ed25519
// signatures by libsodium.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/league/config.h"

namespace league {

inline constexpr const char* kKeyFile = "league.key";
inline constexpr const char* kSequenceFile = "league.seq";

using secret_key = std::array<uint8_t, 64>;

// Starts libsodium; a set-up error when it cannot.
void start_crypto();

// Makes a key pair, writes the secret key to league.key (mode 0600; an
// existing one only with `force`) and returns the public key in base64.
std::string make_key(bool force);

// league.key, checked against this board's key in the configuration.
secret_key read_key(const config& cfg);

// A sequence larger than any this board signed before, recorded before it
// is used, so that it is never used twice.
uint64_t next_sequence();

// The packet's bytes followed by their signature.
std::vector<uint8_t> signed_bytes(std::vector<uint8_t> body, const secret_key& key);
// Whether the last 64 bytes of `bytes` sign the rest with `key`.
bool signed_by(std::span<const uint8_t> bytes, const public_key& key);

}  // namespace league
