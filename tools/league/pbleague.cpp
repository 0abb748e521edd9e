// pbleague: this board's part in a league of boards, carried by the FTN
// network's mailer. Run in the game directory, configured by league.ini
// there (tools/league/config.h).
//
//   pbleague keygen [--force]   make league.key; print the public key
//   pbleague export             queue this board's standings for the hub
//   pbleague import             merge the packets received into pbleague.dat
//   pbleague hub                on the hub: import, then send every member
//                               the league table
//
// Every packet is signed with its board's Ed25519 key (libsodium) and
// carries a sequence that only grows, so a replayed or forged one is
// refused. Status 0 when every packet was handled, rejected ones included;
// 1 for a set-up error.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "common/arguments.h"
#include "common/game_read.h"
#include "common/league_packet.h"
#include "common/league_table.h"
#include "tools/league/config.h"
#include "tools/league/exchange.h"
#include "tools/league/files.h"
#include "tools/league/keys.h"
#include "tools/league/outbound.h"

namespace {

namespace lg = common::league;

constexpr const char* kUsage =
    "usage: pbleague keygen [--force] | export | import | hub\n"
    "  Takes this board's part in a league of boards, in the game directory,\n"
    "  configured by league.ini there; the FTN mailer (binkd) carries the packets.\n"
    "  keygen   make this board's key (league.key) and print its public key for\n"
    "           the [boards] lines of every board; --force replaces a key\n"
    "  export   queue this board's standings for the hub (after pbmaint)\n"
    "  import   merge the packets received into pbleague.dat (after the mailer)\n"
    "  hub      on the hub: import, add the hub's own players and send every\n"
    "           member the signed league table\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Today in local time as YYYYMMDD.
int32_t game_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// This board's players as the league shows them.
lg::standings own_standings(const league::config& cfg, uint64_t sequence) {
  const auto gods = common::read_game_file(common::kGodFile, "pbleague");
  lg::standings b;
  b.address.set(cfg.board.str());
  b.name.set(cfg.name);
  b.day = game_day();
  b.sequence = sequence;
  for (const common::seated& s : common::seated_players("pbleague")) {
    const auto* at = gods.data() + s.slot * common::kGodSize;
    const bool won =
        common::decode_god(std::span<const uint8_t, common::kGodSize>(at, common::kGodSize)).won ==
        common::kWon;
    lg::add_row(b, lg::row_of(s.record, won));
  }
  return b;
}

lg::packet packet_from(const league::config& cfg, lg::kind what, uint64_t sequence) {
  lg::packet p;
  p.what = what;
  p.league.set(cfg.league);
  p.sender.set(cfg.board.str());
  p.day = game_day();
  p.sequence = sequence;
  return p;
}

int export_standings() {
  const league::config cfg = league::read_config();
  if (cfg.is_hub()) league::fail("this board is the hub: pbleague hub adds its players to the table");
  const league::secret_key key = league::read_key(cfg);
  const uint64_t sequence = league::next_sequence();
  lg::packet p = packet_from(cfg, lg::kind::board, sequence);
  p.boards.push_back(own_standings(cfg, sequence));
  league::send_file(cfg, cfg.hub, league::flavour::normal, league::packet_name(cfg.board, cfg.hub, sequence),
                    league::signed_bytes(lg::encode(p), key));
  return 0;
}

int import_packets() {
  const league::config cfg = league::read_config();
  league::lock_game_dir();
  lg::packet held = league::read_held(cfg);
  const league::intake in = league::take_inbound(cfg, held);
  if (in.changed) league::save_held(held);
  league::remove_taken(cfg, in);
  return 0;
}

int run_hub() {
  const league::config cfg = league::read_config();
  if (!cfg.is_hub()) league::fail("this board is not the hub (" + cfg.hub.str() + " is)");
  const league::secret_key key = league::read_key(cfg);
  league::lock_game_dir();
  lg::packet held = league::read_held(cfg);
  const league::intake in = league::take_inbound(cfg, held);
  const uint64_t sequence = league::next_sequence();
  const lg::standings own = own_standings(cfg, sequence);
  if (!own.rows.empty()) league::merge_board(held, own);
  held.sequence = sequence;
  lg::packet table = packet_from(cfg, lg::kind::table, sequence);
  table.boards = lg::top_rows(held).boards;
  const std::vector<uint8_t> bytes = league::signed_bytes(lg::encode(table), key);
  for (const league::member& m : cfg.boards)
    if (!(m.at == cfg.hub))
      league::send_file(cfg, m.at, league::flavour::hold, league::packet_name(cfg.hub, m.at, sequence),
                        bytes);
  league::save_held(held);
  league::remove_taken(cfg, in);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc >= 2 ? argv[1] : "";
  const bool force = argc == 3 && std::strcmp(argv[2], "--force") == 0;
  if (argc == 2 && command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && command == "--version") {
    common::print_version("pbleague");
    return 0;
  }
  if (argc != 2 && !(command == "keygen" && force)) {
    std::fputs(kUsage, stderr);
    common::name_wrong_argument("pbleague", argc < 2 ? "a command is needed:" : "unknown argument",
                                argc < 2 ? "" : argv[argc - 1]);
    return 2;
  }
  league::start_crypto();
  if (command == "keygen") {
    std::printf("%s\n", league::make_key(force).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (command == "export") return export_standings();
  if (command == "import") return import_packets();
  if (command == "hub") return run_hub();
  std::fputs(kUsage, stderr);
  common::name_wrong_argument("pbleague", "unknown command", command);
  return 2;
}
