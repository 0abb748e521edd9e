#pragma once
// league.ini, in the game directory: the league's name, this board's and the
// hub's FTN addresses, the mailer's directories and every board's public key.
//
//   league   = Shaz League          ; carried in every packet
//   board    = 21:1/101             ; this board
//   name     = The Old Pulpit BBS   ; shown in the league table
//   hub      = 21:1/100             ; the hub (the hub names itself)
//   inbound  = /var/spool/ftn/in    ; where the mailer puts received files
//   outbound = /var/spool/ftn/out   ; the mailer's outbound for the hub's zone
//   [boards]                        ; address = public key (base64)
//   21:1/100 = ...

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace league {

struct address {
  int zone = 0;
  int net = 0;
  int node = 0;
  std::string str() const;  // "21:1/101"
  bool operator==(const address&) const = default;
};
// "zone:net/node" (no point, no domain), or nothing.
std::optional<address> parse_address(std::string_view text);

using public_key = std::array<uint8_t, 32>;

struct member {
  address at;
  public_key key;
};

struct config {
  std::string league;
  std::string name;
  address board;
  address hub;
  std::string inbound;
  std::string outbound;
  std::vector<member> boards;
  // The board at `a`, or null when it is not in the league.
  const member* find(const address& a) const;
  bool is_hub() const { return board == hub; }
};

// Reads league.ini in the working directory. An unknown key or a bad value
// names its line, a missing key names the key; either ends the program with
// status 1.
config read_config();

}  // namespace league
