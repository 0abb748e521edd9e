// Record codecs against byte images built by hand at the documented offsets.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "common/files.h"
#include "common/records.h"

namespace {

using common::player;

// 1234.5f is 0x449A5000; -3 as int16 is FD FF; 100000 as int32 is A0 86 01 00.
std::array<uint8_t, 177> player_fixture() {
  // 177-byte player image, zero-filled, so every byte that is not set below is zero and each text
  // has a terminator after it.
  std::array<uint8_t, 177> b{};
  // Texts are copied without their NUL; the zero bytes after them end them. Name starts at 0,
  // handle at 36, church name at 72.
  std::memcpy(&b[0], "BBS Name", 8);
  std::memcpy(&b[36], "Brother Bob", 11);
  std::memcpy(&b[72], "First Holy", 10);
  // Offset and 16-bit value pairs; negative fields are given as their two's-complement bit
  // pattern.
  const std::pair<int, uint16_t> ints[] = {
      {133, 42},  {135, 0xFFE2 /* -30 */}, {137, 7},  {139, 5},   {141, 47},
      {143, 3},   {145, 19},               {147, 2},  {149, 10},  {151, 8},
      {153, 4},   {155, 99},               {161, 1},  {163, 0},   {165, 1},
      {171, 0xFC18 /* -1000 */},           {173, 12}, {175, 4},
  };
  for (auto [off, v] : ints) {
    // Low byte first, for example 0xFFE2 puts E2 at `off` and FF at `off + 1`.
    b[off] = static_cast<uint8_t>(v & 0xFF);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
  }
  // The 32-bit award at 157, low byte first.
  b[157] = 0xA0; b[158] = 0x86; b[159] = 0x01; b[160] = 0x00;
  // The float money at 167, stored as the bytes of its IEEE pattern, low byte first.
  b[167] = 0x00; b[168] = 0x50; b[169] = 0x9A; b[170] = 0x44;
  return b;
}

TEST(PlayerRecord, DecodesEveryFieldAtItsOffset) {
  const auto bytes = player_fixture();
  const player p = common::decode_player(bytes);
  EXPECT_EQ(p.name.str(), "BBS Name");
  EXPECT_EQ(p.handle.str(), "Brother Bob");
  EXPECT_EQ(p.churchnam.str(), "First Holy");
  EXPECT_EQ(p.street, 42);
  EXPECT_EQ(p.plytime, -30);
  EXPECT_EQ(p.inv, 7);
  EXPECT_EQ(p.church, 5);
  EXPECT_EQ(p.congsize, 47);
  EXPECT_EQ(p.checks, 3);
  EXPECT_EQ(p.radtime, 19);
  EXPECT_EQ(p.tvtime, 2);
  EXPECT_EQ(p.wardrobe, 10);
  EXPECT_EQ(p.inventory, 8);
  EXPECT_EQ(p.scandal, 4);
  EXPECT_EQ(p.choir, 99);
  EXPECT_EQ(p.handouts.award, 100000);
  EXPECT_EQ(p.handouts.ccard, 1);
  EXPECT_EQ(p.handouts.badname, 0);
  EXPECT_EQ(p.handouts.olimit, 1);
  // An exact compare holds because 1234.5 has an exact float representation.
  EXPECT_EQ(p.money, 1234.5f);
  EXPECT_EQ(p.rightlvl, -1000);
  EXPECT_EQ(p.svcfact, 12);
  EXPECT_EQ(p.drunk, 4);
}

TEST(PlayerRecord, EncodesBackToTheSameBytesIncludingTextTails) {
  auto bytes = player_fixture();
  // Byte 56 lies inside the handle field, past the NUL after "Brother Bob". Getting the same bytes
  // back means the encoder writes the whole field buffer again, not just the text up to its NUL.
  bytes[36 + 20] = 'x';  // garbage after a text's terminator survives a round trip
  EXPECT_EQ(common::encode_player(common::decode_player(bytes)), bytes);
}

// A blank player is all zero apart from street, plytime and money.
TEST(PlayerRecord, BlankRecord) {
  const auto b = common::encode_player(common::blank_player());
  std::array<uint8_t, 177> want{};
  want[133] = 1;                   // street 1
  want[135] = 0xE8; want[136] = 0x03;  // plytime 1000
  want[167] = 0x00; want[168] = 0xB8; want[169] = 0x08; want[170] = 0x47;  // 35000.0f
  EXPECT_EQ(b, want);
}

// A width of 5 holds at most 4 characters and a NUL, so "abcdefg" is cut to "abcd".
TEST(TextField, CutsToWidthAndTerminates) {
  common::text_field<5> t;
  t.set("abcdefg");
  EXPECT_EQ(t.str(), "abcd");
  EXPECT_EQ(t.bytes[4], '\0');
  t.set("");
  EXPECT_TRUE(t.empty());
}

// Day record layout: delete_days in byte 0, then 16-bit little-endian entries at offset 2 + 2*i;
// index 24 takes bytes 50 and 51, the end of the 52 bytes.
TEST(DayRecord, LayoutAndRoundTrip) {
  std::array<uint8_t, 52> b{};
  b[0] = 14;
  b[2 + 2 * 3] = 0x0F;            // days_since[3] = 15
  // 0x7FFF is the largest positive 16-bit value, so it reads back as 32767 with no sign change.
  b[2 + 2 * 24] = 0xFF; b[3 + 2 * 24] = 0x7F;  // days_since[24] = 32767
  const auto d = common::decode_laston(b);
  EXPECT_EQ(d.delete_days, 14);
  EXPECT_EQ(d.days_since[3], 15);
  EXPECT_EQ(d.days_since[24], 32767);
  EXPECT_EQ(d.days_since[0], 0);
  EXPECT_EQ(common::encode_laston(d), b);
}

TEST(GodRecord, LayoutAndRoundTrip) {
  // A 4-byte record: `won` in byte 0, then `talked` as a 16-bit value, low byte first, at offset
  // 2, so 0x34, 0x12 gives 0x1234.
  const std::array<uint8_t, 4> b{69, 0, 0x34, 0x12};
  const auto g = common::decode_god(b);
  EXPECT_EQ(g.won, common::kWon);
  EXPECT_EQ(g.talked, 0x1234);
  EXPECT_EQ(common::encode_god(g), b);
}

// 25 name slots of 36 bytes, 900 bytes in all; the slots are filled out of order to show that each
// name is found by its index.
TEST(NameTable, EntriesAt36ByteStrides) {
  std::array<uint8_t, 900> b{};
  std::memcpy(&b[36 * 24], "Last Slot", 9);
  std::memcpy(&b[36 * 1], "First", 5);
  const auto t = common::decode_names(b);
  EXPECT_EQ(t[1].str(), "First");
  EXPECT_EQ(t[24].str(), "Last Slot");
  EXPECT_TRUE(t[0].empty());
  EXPECT_EQ(common::encode_names(t), b);
}

TEST(FreshGame, FilesHoldWhatAGameStartsFrom) {
  // For every data file, the fresh content has that file's declared size.
  for (const auto& f : common::kDataFiles)
    EXPECT_EQ(common::fresh_content(f, 30).size(), static_cast<std::size_t>(f.size)) << f.name;

  // The second argument to fresh_content is the value stored as the day file's delete_days (30
  // shows up in day[0] below).
  const auto players = common::fresh_content(common::kPlayerFile, 14);
  for (int n = 0; n < common::kSlots; ++n) {
    std::array<uint8_t, 177> slot{};
    // Each slot is cut out at n * 177 and must decode to the blank player.
    std::memcpy(slot.data(), players.data() + n * 177, 177);
    EXPECT_EQ(common::decode_player(slot), common::blank_player()) << "slot " << n;
  }
  const auto day = common::fresh_content(common::kDayFile, 30);
  EXPECT_EQ(day[0], 30);
  EXPECT_EQ(day[1], 0);
  for (std::size_t i = 2; i < day.size(); ++i) EXPECT_EQ(day[i], 0) << i;
  for (const auto& f : {common::kNameFile, common::kRecipientFile, common::kGodFile,
                        common::kGraffitiFile}) {
    const auto bytes = common::fresh_content(f, 14);
    // Every byte is zero exactly when the count of zeros equals the file size.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), f.size) << f.name;
  }
}

}  // namespace
