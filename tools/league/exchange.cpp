/*
 * Brings received league packets into the standings this board holds, and keeps those standings on
 * disk. take_inbound lists the inbound packet files in name order and checks each one with check,
 * moving failures to bad/ through reject. It then sorts the rest by sequence and merges each one
 * that staleness passes, recording its name so remove_taken can delete it once the caller has
 * saved. read_held and save_held load and replace the standings file. lock_game_dir serialises
 * whole runs, so callers take it before read_held.
 */
#include "tools/league/exchange.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/league_table.h"
#include "common/scoreboard.h"
#include "common/text_filter.h"
#include "platform/timing.h"
#include "tools/league/files.h"
#include "tools/league/keys.h"
#include "tools/league/outbound.h"

namespace league {
namespace {

namespace lg = common::league;

constexpr const char* kLockFile = "pbleague.lock";
constexpr const char* kBadDir = "bad";
// 600 tries 100 ms apart make about a minute of waiting before lock_game_dir gives up, which
// matches its message.
constexpr int kLockWaitMs = 100;
constexpr int kLockAttempts = 600;

// Keeps the file name beside the decoded packet so that, after sorting, reject and taken can still
// name the file.
struct arrival {
  std::string name;  // in the inbound directory
  lg::packet packet;
};

// Empty when the packet may be merged, otherwise why not.
std::string check(const config& cfg, const std::string& path, lg::packet& out) {
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, which is reported on its own; O_NONBLOCK
  // keeps the open from waiting on a FIFO, which fstat then refuses as not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? "is a symbolic link" : "cannot be read";
  struct stat st {};
  std::vector<uint8_t> bytes;
  // Every test uses the open descriptor, so the file checked is the file read, and the descriptor
  // is closed before any early return.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool small = regular && st.st_size <= static_cast<off_t>(lg::kMaxSize);
  const bool read = small && lg::read_bounded(fd, bytes);
  ::close(fd);
  if (!regular) return "is not a regular file";
  // The size is checked again after reading, because the file may have grown between fstat and the
  // read.
  if (!small || bytes.size() > lg::kMaxSize)
    return "is too large (the limit is " + std::to_string(lg::kMaxSize) + " bytes)";
  if (!read) return "cannot be read";
  if (const lg::fault f = lg::decode(bytes, true, out); f != lg::fault::none) return lg::fault_text(f);
  // League, sender and kind come from the decoded packet, and the signature is checked last
  // against the key of the member the sender field names, so a packet claiming another board's
  // address fails there.
  if (out.league.str() != cfg.league)
    return "is for another league (\"" + common::printable(out.league.str()) + "\")";
  const auto from = parse_address(out.sender.str());
  const member* sender = from ? cfg.find(*from) : nullptr;
  if (sender == nullptr)
    return "comes from a board not in the league (\"" + common::printable(out.sender.str()) + "\")";
  // Tables go only from the hub to members, and board packets only from members to the hub: a
  // table arriving at the hub, or a board packet arriving at a member, is rejected.
  if (out.what == lg::kind::table && !(*from == cfg.hub))
    return "is a table from " + from->str() + ", not from the hub";
  if (out.what == lg::kind::table && cfg.is_hub())
    return "is a table, and this board is the hub that makes them";
  if (out.what == lg::kind::board && !cfg.is_hub()) return "is a board's packet, which only the hub takes";
  if (!signed_by(bytes, sender->key))
    return "has a bad signature (not signed with " + from->str() + "'s key)";
  return "";
}

void reject(const config& cfg, const std::string& name, const std::string& why) {
  const std::string bad = cfg.inbound + "/" + kBadDir;
  // bad/ is made on first need, and a name collision adds a number: if bad/x exists, x goes to
  // bad/x.1, then bad/x.2.
  if (::mkdir(bad.c_str(), 0700) != 0 && errno != EEXIST) fail_errno("cannot make " + bad);
  const std::string from = cfg.inbound + "/" + name;
  std::string to = bad + "/" + name;
  for (int n = 1; ::access(to.c_str(), F_OK) == 0; ++n) to = bad + "/" + name + "." + std::to_string(n);
  if (::rename(from.c_str(), to.c_str()) != 0)
    fail_errno("cannot move " + common::printable(name) + " to " + bad);
  std::fprintf(stderr, "pbleague: rejected %s: it %s; moved to %s/\n", common::printable(name).c_str(),
               why.c_str(), kBadDir);
}

std::vector<std::string> packet_files(const config& cfg) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(cfg.inbound.c_str()), ::closedir);
  if (!dir) fail_errno("cannot read the inbound directory " + cfg.inbound);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    // rfind from position 0 is a prefix test, so ".", ".." and bad/ are skipped.
    if (name.rfind(kPacketPrefix, 0) == 0) names.push_back(name);
  }
  // Sorting makes the reading order independent of the directory's order; the later stable_sort
  // keeps it among equal sequences.
  std::sort(names.begin(), names.end());
  return names;
}

// The index of the board at `at` in `held`, or the number of boards.
std::size_t board_index(const lg::packet& held, const lg::address_field& at) {
  // Linear search; returning the size means the board is not held, which merge_board turns into an
  // append.
  std::size_t i = 0;
  while (i < held.boards.size() && !(held.boards[i].address == at)) ++i;
  return i;
}

// Why an arrival that passed its checks is older than what is held, or empty.
std::string staleness(const lg::packet& held, const lg::packet& p) {
  // A table is measured against the held sequence, and a board packet against that board's held
  // sequence, or 0 if the board is unknown. Equal passes: with board sequence 7 held, an arrival
  // of 7 is taken and an arrival of 6 is rejected.
  uint64_t have = held.sequence;
  if (p.what == lg::kind::board) {
    const std::size_t i = board_index(held, p.sender);
    have = i == held.boards.size() ? 0 : held.boards[i].sequence;
  }
  if (p.sequence >= have) return "";
  return "is older than the standings held (sequence " + std::to_string(p.sequence) + ", held " +
         std::to_string(have) + ")";
}

// Merges a checked packet; false when it brought nothing new.
bool merge(lg::packet& held, const lg::packet& p) {
  if (p.what == lg::kind::board) return merge_board(held, p.boards[0]);
  // A table counts as new if its sequence rises or any of its boards is newer; held.sequence never
  // goes down.
  bool changed = p.sequence > held.sequence;
  held.sequence = std::max(held.sequence, p.sequence);
  // merge_board is called before the ||, so every board merges even after changed is already true.
  for (const lg::standings& b : p.boards) changed = merge_board(held, b) || changed;
  return changed;
}

}  // namespace

void lock_game_dir() {
  // O_CREAT makes the lock file on the first run; the descriptor is never closed here, so the
  // flock lasts until the process exits.
  const int fd = ::open(kLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) fail_errno(std::string("cannot open ") + kLockFile);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;  // held until the program ends
    platform::retry_wait_ms(kLockWaitMs);
  }
  fail("another pbleague has run in this game directory for a minute; try again later");
}

lg::packet read_held(const config& cfg) {
  lg::packet held;
  // The unreadable and damaged cases end the program, so only ok reaches the league check below.
  switch (lg::read_standings(lg::kStandingsFile, held)) {
    case lg::held_state::ok:
      break;
    case lg::held_state::missing:
      // With no file yet, the standings start fresh, labelled with this league and this board.
      held.what = lg::kind::held;
      held.league.set(cfg.league);
      held.sender.set(cfg.board.str());
      return held;
    case lg::held_state::unreadable:
      fail_errno(std::string("cannot read ") + lg::kStandingsFile);
    case lg::held_state::damaged:
      fail(std::string(lg::kStandingsFile) +
           " is damaged; move it away and import again (the hub's next table "
           "brings the standings back)");
  }
  if (held.league.str() != cfg.league)
    fail(std::string(lg::kStandingsFile) + " holds the standings of another league; move it away to join " +
         cfg.league);
  return held;
}

void save_held(const lg::packet& held) {
  // Encoded whole and written through write_whole, so a crash leaves either the old file or the
  // new one.
  if (!write_whole(".", lg::kStandingsFile, lg::encode(held), 0644))
    fail_errno(std::string("cannot write ") + lg::kStandingsFile);
}

bool merge_board(lg::packet& held, const lg::standings& b) {
  // A board not yet held is appended. A held board is replaced only by a strictly higher sequence,
  // so an equal one returns false and the first copy stays.
  const std::size_t i = board_index(held, b.address);
  if (i == held.boards.size()) {
    held.boards.push_back(b);
    return true;
  }
  if (b.sequence <= held.boards[i].sequence) return false;
  held.boards[i] = b;
  return true;
}

intake take_inbound(const config& cfg, lg::packet& held) {
  std::vector<arrival> good;
  // First pass: every inbound file is checked, and each one that fails is moved to bad/ at once.
  for (const std::string& name : packet_files(cfg)) {
    arrival a{name, {}};
    const std::string why = check(cfg, cfg.inbound + "/" + name, a.packet);
    if (why.empty())
      good.push_back(std::move(a));
    else
      reject(cfg, name, why);
  }
  // Oldest first, so that several packets of one board all count.
  std::stable_sort(good.begin(), good.end(),
                   [](const arrival& a, const arrival& b) { return a.packet.sequence < b.packet.sequence; });
  intake in;
  // Second pass: staleness sees held as the earlier merges left it. For one board's packets 5 and
  // 6, merging 5 and then 6 takes both, whereas 6 first would make 5 stale.
  for (const arrival& a : good) {
    const std::string why = staleness(held, a.packet);
    if (!why.empty()) {
      reject(cfg, a.name, why);
      continue;
    }
    // A taken packet need not change anything: one equal to what is held merges as false but is
    // still listed for removal.
    in.changed = merge(held, a.packet) || in.changed;
    in.taken.push_back(a.name);
  }
  return in;
}

void remove_taken(const config& cfg, const intake& in) {
  // Unlink failures are ignored; a file left behind is read on the next run and is either taken
  // again as equal or rejected as older.
  for (const std::string& name : in.taken) ::unlink((cfg.inbound + "/" + name).c_str());
}

}  // namespace league
