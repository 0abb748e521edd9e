/*
 * Reads league.ini one line at a time: text after ';' is dropped, whitespace is trimmed, and each
 * "key = value" line is checked at once. Lines before a [boards] header set the six top-level
 * keys, each at most once. Every line after the header adds a board as "address = base64 public
 * key". Once the file ends, check_whole requires all six keys and requires this board and the hub
 * to be listed, all in the hub's zone. Every error goes to stderr with the file name, plus the
 * line number when one line is at fault, and ends the program with status 1.
 */
#include "tools/league/config.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "common/league_packet.h"
#include "common/scoreboard.h"
#include "common/text_filter.h"

namespace league {
namespace {

// Longest allowed league and board names, in characters.
constexpr std::size_t kMaxLeagueName = 40;
constexpr std::size_t kMaxBoardName = 30;
// The top-level keys; each must appear exactly once, before [boards].
constexpr const char* kTopKeys[] = {"league", "board", "name", "hub", "inbound", "outbound"};

[[noreturn]] void line_error(int line, const std::string& what) {
  std::fprintf(stderr, "pbleague: %s line %d: %s\n", common::league::kConfigFile, line, what.c_str());
  std::exit(1);
}

[[noreturn]] void config_error(const std::string& what) {
  std::fprintf(stderr, "pbleague: %s: %s\n", common::league::kConfigFile, what.c_str());
  std::exit(1);
}

// Strips space, tab and CR (CR is left over from CRLF files); a line of only these becomes empty,
// and "  a b\r" becomes "a b".
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Accepts 1 to `most` bytes from 0x20 to 0x7e; bytes of 0x80 and above fail one of the two tests
// whether char is signed or not.
bool printable_text(std::string_view s, std::size_t most) {
  if (s.empty() || s.size() > most) return false;
  for (const char c : s)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// Plain decimal digits only, with no sign. Five digits at most keeps n at or below 99999, so it
// cannot overflow before the range check; "00021" gives 21.
std::optional<int> parse_number(std::string_view s, int most) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  int n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > most) return std::nullopt;
  return n;
}

// The key is standard base64 with padding and no characters ignored. It must decode to exactly 32
// bytes: shorter input gives length below 32, and longer input makes the call fail because the
// buffer is too small.
std::optional<public_key> parse_key(std::string_view text) {
  public_key key{};
  std::size_t length = 0;
  const std::string b64(text);
  if (sodium_base642bin(key.data(), key.size(), b64.c_str(), b64.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != key.size())
    return std::nullopt;
  return key;
}

// The quoted value of a line, for messages; it comes from a file.
std::string quoted(std::string_view value) { return "\"" + common::printable(std::string(value)) + "\""; }

// `seen` records the line where each key first appeared, so a repeat can name that line.
void set_top(config& cfg, std::map<std::string, int>& seen, int line, std::string_view key,
             std::string_view value) {
  const std::string k(key);
  if (seen.count(k) != 0)
    line_error(line, quoted(key) + " is given twice (first on line " + std::to_string(seen[k]) + ")");
  seen[k] = line;
  // Exits the program, so nothing after a failed check runs.
  auto bad = [&](const char* why) {
    line_error(line, "bad value " + quoted(value) + " for " + k + ": " + why);
  };
  if (k == "league" || k == "name") {
    const std::size_t most = k == "league" ? kMaxLeagueName : kMaxBoardName;
    if (!printable_text(value, most))
      bad(k == "league" ? "1 to 40 printable characters" : "1 to 30 printable characters");
    (k == "league" ? cfg.league : cfg.name) = std::string(value);
  } else if (k == "board" || k == "hub") {
    // board and hub share the address parser and its error text.
    const auto a = parse_address(value);
    if (!a) bad("not an FTN address zone:net/node");
    (k == "board" ? cfg.board : cfg.hub) = *a;
  } else {
    // inbound and outbound must begin with '/' and be printable text of up to 4000 characters.
    if (value.empty() || value[0] != '/' || !printable_text(value, 4000)) bad("not an absolute path");
    (k == "inbound" ? cfg.inbound : cfg.outbound) = std::string(value);
  }
}

// Under [boards] the address is the key and the public key is the value; an address may appear
// only once.
void add_board(config& cfg, int line, std::string_view key, std::string_view value) {
  const auto a = parse_address(key);
  if (!a) line_error(line, "bad address " + quoted(key) + " under [boards]: not zone:net/node");
  if (cfg.find(*a) != nullptr) line_error(line, "board " + a->str() + " is listed twice");
  const auto k = parse_key(value);
  if (!k) line_error(line, "bad value for " + a->str() + ": not a public key from pbleague keygen");
  cfg.boards.push_back({*a, *k});
}

// Runs after the whole file is read, so the hub and this board may be listed before or after the
// top-level keys that name them.
void check_whole(const config& cfg, const std::map<std::string, int>& seen) {
  for (const char* key : kTopKeys)
    if (seen.count(key) == 0) config_error(std::string("the key \"") + key + "\" is missing");
  if (cfg.find(cfg.board) == nullptr)
    config_error("this board " + cfg.board.str() + " is not listed under [boards]");
  if (cfg.find(cfg.hub) == nullptr)
    config_error("the hub " + cfg.hub.str() + " is not listed under [boards]");
  for (const member& m : cfg.boards)
    if (m.at.zone != cfg.hub.zone)
      config_error("board " + m.at.str() + " is not in the hub's zone " + std::to_string(cfg.hub.zone) +
                   " (the outbound directory is that zone's)");
}

}  // namespace

std::string address::str() const {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
}

// The colon must come before the slash: "21:1/101" gives 21, 1, 101, while "1/2:3" is rejected.
// Any trailing ".5" point or "@domain" contains a non-digit and fails.
std::optional<address> parse_address(std::string_view text) {
  const auto colon = text.find(':');
  const auto slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return std::nullopt;
  // Zone runs from 1 to 32767 (0 is rejected below); net and node run from 0 to 65535.
  const auto zone = parse_number(text.substr(0, colon), 32767);
  const auto net = parse_number(text.substr(colon + 1, slash - colon - 1), 65535);
  const auto node = parse_number(text.substr(slash + 1), 65535);
  if (!zone || !net || !node || *zone == 0) return std::nullopt;
  return address{*zone, *net, *node};
}

const member* config::find(const address& a) const {
  // Linear search by full address; add_board also uses it to catch duplicates.
  for (const member& m : boards)
    if (m.at == a) return &m;
  return nullptr;
}

config read_config() {
  std::ifstream in(common::league::kConfigFile, std::ios::binary);
  if (!in)
    config_error(
        "cannot be read; write it in the game directory (see the league section of the sysop's guide)");
  config cfg;
  std::map<std::string, int> seen;
  bool in_boards = false;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    // Cutting at ';' before trimming means no value can contain ';'.
    std::string_view l = trimmed(std::string_view(text).substr(0, text.find(';')));
    if (l.empty()) continue;
    // Every line that starts with '[' is a section header. Once [boards] is seen, all later lines
    // are read as boards, so a top-level key after it fails as a bad address.
    if (l.front() == '[') {
      if (l != "[boards]") line_error(line, "unknown section " + quoted(l) + " (only [boards] is known)");
      in_boards = true;
      continue;
    }
    // Splits at the first '=', so the '=' padding at the end of a base64 key stays in the value.
    const auto eq = l.find('=');
    if (eq == std::string_view::npos) line_error(line, "not a \"key = value\" line: " + quoted(l));
    const std::string_view key = trimmed(l.substr(0, eq));
    const std::string_view value = trimmed(l.substr(eq + 1));
    if (in_boards) {
      add_board(cfg, line, key, value);
      continue;
    }
    bool known = false;
    // The key name is checked here, so an unknown key gets its own message instead of falling
    // through to the path check in set_top.
    for (const char* k : kTopKeys) known = known || key == k;
    if (!known) line_error(line, "unknown key " + quoted(key));
    set_top(cfg, seen, line, key, value);
  }
  check_whole(cfg, seen);
  return cfg;
}

}  // namespace league
