/*
 * Encodes and decodes league packets. A packet is a magic tag, a version, a kind, league and
 * sender text, a day, a sequence number and a count of boards. Each board is a fixed part followed
 * by rows of player standings. writer appends fields to a vector, and reader takes them from the
 * front of a span with no bounds check of its own, so decode and read_board test the remaining
 * length before every variable part. A signed packet ends in a kSignatureSize trailer that decode
 * leaves out of the fields, and consistent ties the kind to whether the packet was signed.
 */
#include "common/league_packet.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common::league {
namespace {

constexpr char kMagic[8] = {'P', 'B', 'L', 'E', 'A', 'G', 'U', 'E'};

uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  // Builds the value from the last byte down, so p[0] lands lowest: bytes 01 00 00 00 00 00 00 00
  // give 1.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void put_u64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// p[0] is the low byte: {0x34, 0x12} gives 0x1234.
uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Appends fields to a growing byte vector.
class writer {
 public:
  template <std::size_t N>
  void text(const text_field<N>& t) {
    out_.insert(out_.end(), t.bytes.begin(), t.bytes.end());
  }
  void i16(int16_t v) { put_i16(grow(2), v); }
  void i32(int32_t v) { put_i32(grow(4), v); }
  void f32(float v) { put_f32(grow(4), v); }
  void u64(uint64_t v) { put_u64(grow(8), v); }
  void u8(uint8_t v) { out_.push_back(v); }
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  // resize may move the buffer, so each caller writes through the returned pointer at once, before
  // the next append.
  uint8_t* grow(std::size_t n) {
    out_.resize(out_.size() + n);
    return out_.data() + out_.size() - n;
  }
  std::vector<uint8_t> out_;
};

// Takes fields from the front of a byte span; `left()` says how much is there.
class reader {
 public:
  explicit reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - at_; }
  template <std::size_t N>
  void text(text_field<N>& t) {
    std::memcpy(t.bytes.data(), take(N), N);
  }
  int16_t i16() { return get_i16(take(2)); }
  uint16_t u16() { return get_u16(take(2)); }
  int32_t i32() { return get_i32(take(4)); }
  float f32() { return get_f32(take(4)); }
  uint64_t u64() { return get_u64(take(8)); }
  uint8_t u8() { return *take(1); }
  // Advances past the end without complaint; callers check left() first.
  const uint8_t* take(std::size_t n) {
    const uint8_t* p = bytes_.data() + at_;
    at_ += n;
    return p;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

void write_row(writer& w, const row& r) {
  w.text(r.handle);
  w.text(r.church);
  w.i16(r.congsize);
  w.i16(r.rightlvl);
  w.f32(r.money);
  w.u8(r.won ? 1 : 0);
}

// The caller has checked that a whole row is there.
fault read_row(reader& in, row& r) {
  in.text(r.handle);
  in.text(r.church);
  r.congsize = in.i16();
  r.rightlvl = in.i16();
  r.money = in.f32();
  const uint8_t won = in.u8();
  // The won flag must be exactly 0 or 1; any other byte makes the whole packet malformed.
  if (won > 1) return fault::malformed;
  r.won = won == 1;
  return fault::none;
}

fault read_board(reader& in, standings& b) {
  // kBoardSize covers the board's fixed part. The rows are checked once their count is known.
  if (in.left() < kBoardSize) return fault::truncated;
  in.text(b.address);
  in.text(b.name);
  b.day = in.i32();
  b.sequence = in.u64();
  b.players = in.u8();
  b.members = in.i32();
  const std::size_t rows = in.u8();
  // A board may not list more rows than players, nor more players than kMaxRows: with 3 players, 4
  // rows is malformed.
  if (rows > static_cast<std::size_t>(b.players) || b.players > static_cast<int>(kMaxRows))
    return fault::malformed;
  if (in.left() < rows * kRowSize) return fault::truncated;
  b.rows.resize(rows);
  for (row& r : b.rows)
    if (read_row(in, r) != fault::none) return fault::malformed;
  return fault::none;
}

bool known_kind(uint8_t k) { return k >= 1 && k <= 3; }

// A board's packet holds its own standings and nothing else, a row for
// each player.
bool consistent(const packet& p, bool signed_packet) {
  // A held packet must arrive unsigned and every other kind signed; a mismatch either way fails.
  if ((p.what == kind::held) == signed_packet) return false;
  if (p.what != kind::board) return true;
  if (p.boards.size() != 1) return false;
  const standings& b = p.boards[0];
  long members = 0;
  for (const row& r : b.rows) members += r.congsize;
  // A board packet's one board must carry the sender's address and the packet's sequence, one row
  // per player, and congregation sizes summing to members.
  return b.address == p.sender && b.sequence == p.sequence &&
         b.rows.size() == static_cast<std::size_t>(b.players) && members == b.members;
}

}  // namespace

const char* fault_text(fault f) {
  switch (f) {
    case fault::none:
      return "is in order";
    case fault::truncated:
      return "is truncated";
    case fault::magic:
      return "is not a league packet";
    case fault::version:
      return "has a format version this program does not know";
    case fault::malformed:
      break;
  }
  return "is malformed";
}

std::vector<uint8_t> encode(const packet& p) {
  writer w;
  w.raw(kMagic, sizeof kMagic);
  // The version is written as i16 and read back as u16, and the board count likewise.
  w.i16(static_cast<int16_t>(kVersion));
  w.u8(static_cast<uint8_t>(p.what));
  w.text(p.league);
  w.text(p.sender);
  w.i32(p.day);
  w.u64(p.sequence);
  w.i16(static_cast<int16_t>(p.boards.size()));
  for (const standings& b : p.boards) {
    w.text(b.address);
    w.text(b.name);
    w.i32(b.day);
    w.u64(b.sequence);
    w.u8(static_cast<uint8_t>(b.players));
    w.i32(b.members);
    w.u8(static_cast<uint8_t>(b.rows.size()));
    for (const row& r : b.rows) write_row(w, r);
  }
  return w.take();
}

fault decode(std::span<const uint8_t> bytes, bool signed_packet, packet& out) {
  // Compares only the bytes present, so a short but matching prefix is reported as truncated
  // rather than as a wrong magic. Empty input skips the comparison.
  const std::size_t start = bytes.size() < sizeof kMagic ? bytes.size() : sizeof kMagic;
  if (start > 0 && std::memcmp(bytes.data(), kMagic, start) != 0) return fault::magic;
  if (bytes.size() > kMaxSize) return fault::malformed;
  const std::size_t trailer = signed_packet ? kSignatureSize : 0;
  if (bytes.size() < kHeaderSize + trailer) return fault::truncated;
  // The reader sees everything except the signature trailer.
  reader in(bytes.first(bytes.size() - trailer));
  in.take(sizeof kMagic);
  if (in.u16() != kVersion) return fault::version;
  const uint8_t what = in.u8();
  if (!known_kind(what)) return fault::malformed;
  packet p;
  p.what = static_cast<kind>(what);
  in.text(p.league);
  in.text(p.sender);
  p.day = in.i32();
  p.sequence = in.u64();
  const std::size_t boards = in.u16();
  // The board count is bounded by the bytes left before resizing, so a count of 65535 with little
  // data returns truncated without a large allocation.
  if (boards > in.left() / kBoardSize) return fault::truncated;
  p.boards.resize(boards);
  for (standings& b : p.boards)
    if (const fault f = read_board(in, b); f != fault::none) return f;
  // Leftover bytes are malformed. out is assigned only on success.
  if (in.left() != 0 || !consistent(p, signed_packet)) return fault::malformed;
  out = std::move(p);
  return fault::none;
}

bool read_bounded(int fd, std::vector<uint8_t>& bytes) {
  // Reads up to one byte beyond kMaxSize, so an oversized input keeps that extra byte and decode
  // rejects it. EINTR is retried and end of file stops the loop.
  bytes.resize(kMaxSize + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

row row_of(const player& p, bool won) {
  row r;
  r.handle = p.handle;
  r.church = p.churchnam;
  r.congsize = p.congsize;
  r.rightlvl = p.rightlvl;
  r.money = p.money;
  r.won = won;
  return r;
}

// Keeps players and members in step with the rows, which consistent requires of a board packet.
void add_row(standings& b, const row& r) {
  b.rows.push_back(r);
  ++b.players;
  b.members += r.congsize;
}

}  // namespace common::league
