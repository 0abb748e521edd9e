#include "kit/telnet.h"

namespace kit {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3;

bool we_do(unsigned char option) { return option == kEcho || option == kSga || option == kBinary; }
bool we_accept(unsigned char option) { return option == kSga || option == kBinary; }

std::string command(unsigned char verb, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// One side of an option: `enabled` is its state, `on` what the client asks
// for, `yes` and `no` the verbs that answer. Only a change of state is
// answered, so two parties never bounce an option back and forth; options the
// door has no use for are refused.
void answer(bool& enabled, bool wanted, bool on, unsigned char yes, unsigned char no, unsigned char option,
            std::string& reply) {
  if (on && !wanted) {
    reply += command(no, option);
  } else if (enabled != on) {
    enabled = on;
    reply += command(on ? yes : no, option);
  }
}

}  // namespace

std::string telnet_filter::opening() {
  std::string out;
  for (unsigned char option : {kEcho, kSga, kBinary}) {
    ours_[option] = true;
    out += command(kWill, option);
  }
  for (unsigned char option : {kSga, kBinary}) {
    his_[option] = true;
    out += command(kDo, option);
  }
  return out;
}

void telnet_filter::negotiate(unsigned char verb, unsigned char option, std::string& reply) {
  if (verb == kDo || verb == kDont) {
    answer(ours_[option], we_do(option), verb == kDo, kWill, kWont, option, reply);
  } else {
    answer(his_[option], we_accept(option), verb == kWill, kDo, kDont, option, reply);
  }
}

std::string telnet_filter::decode(std::string_view in, std::string& reply) {
  std::string data;
  for (char c : in) {
    auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case state::data:
        if (b == kIac) {
          state_ = state::iac;
        } else {
          data += c;
        }
        break;
      case state::iac:
        state_ = state::data;
        if (b == kIac) {
          data += c;
        } else if (b == kSb) {
          state_ = state::sb;
        } else if (b >= kWill) {
          verb_ = b;
          state_ = state::verb;
        }
        break;  // any other command (NOP, GA, AYT, ...) carries no data
      case state::verb:
        negotiate(verb_, b, reply);
        state_ = state::data;
        break;
      case state::sb:
        if (b == kIac) state_ = state::sb_iac;
        break;
      case state::sb_iac:
        // IAC SE ends the subnegotiation; IAC IAC is data inside it.
        state_ = b == kSe ? state::data : state::sb;
        break;
    }
  }
  return data;
}

std::string telnet_filter::escape(std::string_view out) {
  std::string escaped;
  escaped.reserve(out.size());
  for (char c : out) {
    escaped += c;
    if (static_cast<unsigned char>(c) == kIac) escaped += c;
  }
  return escaped;
}

}  // namespace kit
