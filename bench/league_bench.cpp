// The league's figures, from outside as cron runs pbleague:
//   - the size of a board's packet with 24 players (goal: under 8 KiB);
//   - pbleague import on a hub whose inbound holds 500 boards' packets of
//     24 players each (goal: under 1 s);
//   - pbleague hub on the same: the merge of 500 boards, the signed table
//     and its 500 copies in the outbound directory; and the table's size;
//   - a member's import of that table.
// Each time is the median of the runs, the inbound filled afresh each time.
//
//   build/bin/league_bench [runs] [boards]

#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fresh_game.h"
#include "common/league_packet.h"
#include "tools/league/config.h"
#include "tools/league/keys.h"
#include "tools/league/outbound.h"

namespace {

namespace fs = std::filesystem;
namespace lg = common::league;
using clk = std::chrono::steady_clock;

// A league board: its address and the signing key pair made for it. The public key goes into every
// ini's [boards] list, and the secret key signs the board's packet.
struct board {
  league::address at;
  league::public_key pk{};
  league::secret_key sk{};
};

board make_board(int node) {
  // Address parts 21, 1 and the node number. Node 1 matches the "hub = 21:1/1" that write_ini
  // writes.
  board b{{21, 1, node}};
  crypto_sign_keypair(b.pk.data(), b.sk.data());
  return b;
}

std::string base64(const league::public_key& pk) {
  // Sized by libsodium's macro for 32 bytes in the original variant, which also leaves room for
  // the terminating NUL that sodium_bin2base64 writes.
  char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, pk.data(), pk.size(), sodium_base64_VARIANT_ORIGINAL);
  return text;
}

void spit(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A board's signed packet with 24 players.
std::vector<uint8_t> packet_of(const board& b, uint64_t sequence) {
  lg::packet p;
  p.what = lg::kind::board;
  p.league.set("Shaz League");
  p.sender.set(b.at.str());
  p.day = 20261213;
  p.sequence = sequence;
  lg::standings s;
  s.address = p.sender;
  s.name.set("Board " + std::to_string(b.at.node));
  s.day = p.day;
  s.sequence = sequence;
  // Congregation sizes vary by board and slot so rows differ: node 100, slot 1 gives (700 + 13) %
  // 300 = 113.
  for (int slot = 1; slot <= 24; ++slot) {
    common::player pl = common::blank_player();
    pl.handle.set("Reverend " + std::to_string(b.at.node) + "-" + std::to_string(slot));
    pl.churchnam.set("First Church of the Bench");
    pl.congsize = static_cast<int16_t>((b.at.node * 7 + slot * 13) % 300);
    lg::add_row(s, lg::row_of(pl, false));
  }
  p.boards.push_back(s);
  // The encoded packet is signed with the board's own secret key, so the hub can check it against
  // the public key listed in its ini.
  return league::signed_bytes(lg::encode(p), b.sk);
}

// Each game directory gets its own config: who it is, the hub, its in and out directories, and the
// public key of every board including itself.
void write_ini(const fs::path& dir, const board& self, const std::vector<board>& boards) {
  std::ofstream ini(dir / lg::kConfigFile);
  ini << "league = Shaz League\nboard = " << self.at.str() << "\nname = Board " << self.at.node
      << "\nhub = 21:1/1\ninbound = " << (dir / "in").string() << "\noutbound = " << (dir / "out").string()
      << "\n[boards]\n";
  for (const board& b : boards) ini << b.at.str() << " = " << base64(b.pk) << "\n";
}

// The time covers fork, exec, start-up and the whole run until waitpid returns. It throws on a
// non-zero exit or a signal. args must hold at least one entry, since the message uses args[0].
double run_ms(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = clk::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  const double ms = std::chrono::duration<double, std::milli>(clk::now() - start).count();
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw std::runtime_error(program + " " + args[0] + " failed");
  return ms;
}

// Takes the upper middle for an even count: four values give index 2. The argument is a copy, so
// callers' vectors stay unsorted.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void clear(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so a bad argument ends the program with status 2
  // below.
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const int count = argc > 2 ? std::atoi(argv[2]) : 500;
  if (sodium_init() < 0 || runs < 1 || count < 1) return 2;
  bench::fresh_game hub_game;
  bench::fresh_game member_game;
  const fs::path hub = hub_game.dir();
  const fs::path member = member_game.dir();
  // boards[0], node 1, is the hub. The rest are nodes 100 upward, and boards[1], node 100, is the
  // member.
  std::vector<board> boards{make_board(1)};
  for (int i = 0; i < count; ++i) boards.push_back(make_board(100 + i));
  for (const fs::path& d : {hub, member}) clear(d / "in"), clear(d / "out");
  write_ini(hub, boards[0], boards);
  write_ini(member, boards[1], boards);
  // The hub's secret key is written raw and left readable and writable by the owner alone.
  spit(hub / league::kKeyFile, std::vector<uint8_t>(boards[0].sk.begin(), boards[0].sk.end()));
  fs::permissions(hub / league::kKeyFile, fs::perms::owner_read | fs::perms::owner_write);

  std::vector<std::vector<uint8_t>> packets;
  // Packets are signed once here and reused every run, so signing time stays out of the timings.
  // packets[i - 1] belongs to boards[i].
  for (std::size_t i = 1; i < boards.size(); ++i) packets.push_back(packet_of(boards[i], 1));
  std::printf("a board's packet, 24 players:        %6zu bytes   (goal: under 8192)\n", packets[0].size());

  uint64_t sequence = 0;
  // Each fill empties in and out, removes the standings file, and raises the sequence, so every
  // run's packet file names are new.
  auto fill_inbound = [&] {
    clear(hub / "in");
    clear(hub / "out");
    fs::remove(hub / lg::kStandingsFile);
    ++sequence;
    for (std::size_t i = 1; i < boards.size(); ++i)
      spit(hub / "in" / league::packet_name(boards[i].at, boards[0].at, sequence), packets[i - 1]);
  };
  std::vector<double> import_ms, hub_ms, member_ms;
  for (int r = 0; r < runs; ++r) {
    fill_inbound();
    import_ms.push_back(run_ms(PBLEAGUE_BIN, {"import"}, hub));
    // Refilled so the hub run starts from the same full inbound as the import run did.
    fill_inbound();
    hub_ms.push_back(run_ms(PBLEAGUE_BIN, {"hub"}, hub));
    // Emptied first, so the member imports only this run's copy of the table.
    clear(member / "in");
    fs::remove(member / lg::kStandingsFile);
    for (const auto& e : fs::directory_iterator(hub / "out"))
      if (e.path().filename().string().find("-21.1.100-") != std::string::npos)  // for boards[1]
        fs::copy_file(e.path(), member / "in" / e.path().filename());
    member_ms.push_back(run_ms(PBLEAGUE_BIN, {"import"}, member));
  }
  // After the last run, this holds the size of whichever .pbl file the iteration meets last, or 0
  // if there is none.
  std::uintmax_t table = 0;
  for (const auto& e : fs::directory_iterator(hub / "out"))
    if (e.path().extension() == ".pbl") table = e.file_size();
  std::printf("pbleague import, %d boards' packets: %8.1f ms    (goal: under 1000)\n", count,
              median(import_ms));
  std::printf("pbleague hub, %d boards merged:      %8.1f ms    (the table and its %d copies written)\n",
              count, median(hub_ms), count);
  std::printf("the hub's table of %d boards:       %8ju bytes\n", count, table);
  std::printf("a member's import of that table:     %8.1f ms\n", median(member_ms));
  return 0;
}
