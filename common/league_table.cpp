/*
 * Turns the decoded standings file into the league table players see. read_standings loads and
 * decodes the file into a packet. rank() flattens the packet into boards ranked by membership and
 * the top preachers of all boards. top_rows() trims a packet to those preachers' rows, and lines()
 * lays a ranked table out as coloured text rows. Preacher order is set once, in ahead(), and both
 * rank() and top_rows() use it.
 */
#include "common/league_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/scoreboard.h"
#include "common/text_filter.h"

namespace common::league {
namespace {

constexpr int kHandleWidth = 36;
constexpr int kBoardWidth = 31;
// The board rule spans the name column and the 11-wide and 12-wide number columns: 31 + 11 + 12 =
// 54.
constexpr int kRuleWidth = kBoardWidth + 11 + 12;

// This only lengthens a text; one already at or beyond `width` comes back whole and moves the
// columns after it.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string ranked(std::size_t index, const std::string& rest) {
  char rank[32];
  // Index 0 gives "  1. ", five characters, which match the five-blank indent of the headings and
  // rules.
  std::snprintf(rank, sizeof rank, "%3zu. ", index + 1);
  return rank + rest;
}

// `n` right-aligned in `width` columns.
std::string number(long n, std::size_t width) {
  // For example, 42 in 7 columns gives five blanks then "42"; a number wider than `width` is
  // returned unpadded.
  std::string text = std::to_string(n);
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Whether a preacher with `members` and `money` ranks above one with
// `other_members` and `other_money`: more members, then more money.
bool ahead(int members, float money, int other_members, float other_money) {
  // Equal members fall to money, so 500 members with $20 ranks above 500 with $10. Exact ties give
  // false both ways, so stable sorts keep input order.
  return members != other_members ? members > other_members : money > other_money;
}

}  // namespace

held_state read_standings(const std::string& path, packet& out) {
  // O_NOFOLLOW makes open fail on a symbolic link, which then counts as unreadable.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? held_state::missing : held_state::unreadable;
  struct stat st {};
  std::vector<uint8_t> bytes;
  // Only a regular file is read, and read_bounded lets an oversized file fail here. The descriptor
  // is closed before `ok` is checked, so every path releases it.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_bounded(fd, bytes);
  ::close(fd);
  if (!ok) return held_state::unreadable;
  // The file is decoded without a signature; any layout fault makes it damaged rather than
  // unreadable.
  return decode(bytes, false, out) == fault::none ? held_state::ok : held_state::damaged;
}

table rank(const packet& held) {
  table t;
  t.league = held.league.str();
  for (const standings& b : held.boards) {
    t.boards.push_back({b.name.str(), b.players, b.members});
    for (const row& p : b.rows)
      t.preachers.push_back({p.handle.str(), b.name.str(), p.rightlvl, p.congsize, p.money});
  }
  std::stable_sort(t.boards.begin(), t.boards.end(),
                   [](const board_rank& a, const board_rank& b) { return a.members > b.members; });
  std::stable_sort(t.preachers.begin(), t.preachers.end(), [](const preacher& a, const preacher& b) {
    return ahead(a.congsize, a.money, b.congsize, b.money);
  });
  if (t.preachers.size() > kTopPreachers) t.preachers.resize(kTopPreachers);
  return t;
}

packet top_rows(const packet& held) {
  struct place {
    std::size_t board, row;
  };
  // Positions rather than copies are sorted, so each surviving row can return to its own board.
  std::vector<place> all;
  for (std::size_t b = 0; b < held.boards.size(); ++b)
    for (std::size_t r = 0; r < held.boards[b].rows.size(); ++r) all.push_back({b, r});
  auto at = [&](const place& p) -> const row& { return held.boards[p.board].rows[p.row]; };
  std::stable_sort(all.begin(), all.end(), [&](const place& a, const place& b) {
    return ahead(at(a).congsize, at(a).money, at(b).congsize, at(b).money);
  });
  // Sorting back by board, then row, restores each board's original order among the kept rows.
  if (all.size() > kTopPreachers) all.resize(kTopPreachers);
  std::sort(all.begin(), all.end(), [](const place& a, const place& b) {
    return a.board != b.board ? a.board < b.board : a.row < b.row;
  });
  packet top = held;
  // Every board stays, with its name, player count and membership, even if none of its rows
  // survive, so the board ranking is unchanged.
  for (standings& b : top.boards) b.rows.clear();
  for (const place& p : all) top.boards[p.board].rows.push_back(at(p));
  return top;
}

std::vector<line> lines(const table& t, char rule) {
  const std::string indent(5, ' ');
  std::vector<line> out;
  out.push_back({13, "The League Standings: " + printable(t.league)});
  out.push_back({13, ""});
  out.push_back({11, indent + padded("Board", kBoardWidth) + "  Preachers  Membership"});
  out.push_back({9, indent + std::string(kRuleWidth, rule)});
  for (std::size_t i = 0; i < t.boards.size(); ++i) {
    const board_rank& b = t.boards[i];
    out.push_back({10, ranked(i, padded(printable(b.name), kBoardWidth) + number(b.players, 11) +
                                     number(b.members, 12))});
  }
  out.push_back({11, ""});
  out.push_back({13, "The League's Top Preachers:"});
  out.push_back({13, ""});
  out.push_back({11, indent + padded("Pastor", kHandleWidth) + padded("Board", kBoardWidth) + "Members"});
  out.push_back({9, indent + std::string(kHandleWidth + kBoardWidth + 7, rule)});
  for (std::size_t i = 0; i < t.preachers.size(); ++i) {
    const preacher& p = t.preachers[i];
    out.push_back({alignment_colour(p.rightlvl),
                   ranked(i, padded(printable(p.handle), kHandleWidth) +
                                 padded(printable(p.board), kBoardWidth) + number(p.congsize, 7))});
  }
  return out;
}

}  // namespace common::league
