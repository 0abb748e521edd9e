#pragma once
// Handing packets to the FTN mailer through its BinkleyTerm-style outbound
// directory: the packet is written there whole, then listed by its absolute
// path in the flow file of the node it goes to (NNNNnnnn.flo, net and node in
// hexadecimal; .hlo to hold it until the node calls), with "^" so the mailer
// deletes it once sent. The node's busy flag (NNNNnnnn.bsy) is held while
// the flow file changes, as the mailer does.

#include <cstdint>
#include <span>
#include <string>

#include "tools/league/config.h"

namespace league {

enum class flavour { normal, hold };

// Queues `bytes` for `to` under the name `name`; a set-up error ends the
// program when the outbound directory cannot take it.
void send_file(const config& cfg, const address& to, flavour how, const std::string& name,
               std::span<const uint8_t> bytes);

// The name of a packet from `from` with `sequence` for `to`:
// "league-21.1.101-21.1.100-<sequence>.pbl". Every received packet's name
// starts with kPacketPrefix.
std::string packet_name(const address& from, const address& to, uint64_t sequence);
inline constexpr const char* kPacketPrefix = "league-";

}  // namespace league
