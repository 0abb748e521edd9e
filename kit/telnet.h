#pragma once
// Telnet on the caller's socket: the commands a client mixes into his keys
// are taken out and answered, and the door's 0xFF bytes are doubled. Enter
// (CR LF or CR NUL) is folded later, with the other keys.

#include <string>
#include <string_view>

namespace kit {

class telnet_filter {
 public:
  // What the door offers when it takes over the line: it echoes, suppresses
  // go-ahead and speaks binary both ways, so the client neither echoes keys
  // itself nor mangles CP437 bytes.
  std::string opening();

  // The caller's bytes from `in`, telnet commands taken out (IAC IAC is one
  // 0xFF). Commands may be split across calls. Answers the client's
  // negotiations into `reply`.
  std::string decode(std::string_view in, std::string& reply);

  // `out` with every 0xFF doubled.
  static std::string escape(std::string_view out);

 private:
  enum class state { data, iac, verb, sb, sb_iac };
  void negotiate(unsigned char verb, unsigned char option, std::string& reply);

  state state_ = state::data;
  unsigned char verb_ = 0;
  // Options in force, by number: ours (WILL) and the client's (DO).
  bool ours_[256] = {};
  bool his_[256] = {};
};

}  // namespace kit
