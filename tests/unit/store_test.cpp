// The door's record access on real files in a fresh game directory.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/files.h"
#include "door/store/messages.h"
#include "door/store/player_file.h"
#include "door/store/user_names.h"

namespace {

namespace fs = std::filesystem;

// Runs each test inside a fresh game directory.
class FreshGame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pewbr-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
    for (const auto& f : common::kDataFiles) {
      const auto bytes = common::fresh_content(f, 14);
      std::ofstream(f.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::vector<uint8_t> bytes_of(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path dir_;
  fs::path old_;
};

common::player sample(const char* handle) {
  common::player p = common::blank_player();
  p.handle.set(handle);
  p.money = 1234.75f;
  p.rightlvl = -321;
  p.handouts.award = 70000;
  return p;
}

using PlayerSlots = FreshGame;

TEST_F(PlayerSlots, EveryWriteReadsBackTheSameFromEveryReader) {
  stats = sample("Written");
  wrt_stats(3);
  EXPECT_EQ(gstats(3), sample("Written"));
  wstats(sample("Shared"), 4);
  getstats(4);
  EXPECT_EQ(stats, sample("Shared"));
  // Only the slots written changed.
  auto bytes = bytes_of("pewbr.dat");
  const auto blank = common::encode_player(common::blank_player());
  for (int slot : {0, 1, 2, 5, 24})
    EXPECT_TRUE(std::equal(blank.begin(), blank.end(), bytes.begin() + slot * 177)) << slot;
}

TEST_F(PlayerSlots, UpdateChangesTheRecordAsItIsOnDisk) {
  wstats(sample("Disk"), 7);
  stats = sample("Stale copy");
  update_stats(7, [](common::player& p) { p.money += 10.0f; });
  common::player want = sample("Disk");
  want.money += 10.0f;
  EXPECT_EQ(gstats(7), want);
  EXPECT_EQ(stats, want);
}

using UserNames = FreshGame;

TEST_F(UserNames, RegistrationTakesTheWantedSlotOnlyWhileItIsFree) {
  EXPECT_EQ(register_player("Ann", 1, "Annie"), 1);
  EXPECT_EQ(register_player("Bea", 1, "Bee"), 2);    // taken meanwhile: the first free one
  EXPECT_EQ(register_player("Ann", 5, "Again"), 1);  // already a player: his own slot, as it was
  EXPECT_EQ(register_player("Cid", 9, "Cy"), 9);
  EXPECT_EQ(stats.handle.str(), "Cy");
  get_usrnames();
  const std::pair<int, const char*> players[] = {{1, "Annie"}, {2, "Bee"}, {9, "Cy"}};
  for (auto [slot, handle] : players) EXPECT_EQ(gstats(slot).handle.str(), handle) << slot;
  EXPECT_EQ(usrnames[1].str(), "Ann");
  EXPECT_EQ(usrnames[2].str(), "Bea");
  EXPECT_EQ(usrnames[9].str(), "Cid");
  EXPECT_TRUE(usrnames[0].empty());
  EXPECT_TRUE(gstats(5).handle.empty());
  for (int slot = 1; slot <= 24; ++slot) register_player("P" + std::to_string(slot * 100), slot, "P");
  EXPECT_EQ(register_player("Late", 3, "Late"), 0);
}

using MessagePosting = FreshGame;

TEST_F(MessagePosting, PostingTakesTheLowestFreeSlot) {
  post_message(5, "first");
  post_message(6, std::string(80, 'x'));
  post_message(5, "third");
  const auto waits = bytes_of("msgwaits.dat");
  EXPECT_EQ(waits[0], 5);
  EXPECT_EQ(waits[1], 6);
  EXPECT_EQ(waits[2], 5);
  const auto texts = bytes_of("msg.dat");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&texts[75])), std::string(74, 'x'));
  get_msg(2);
  EXPECT_EQ(message.str(), "third");
}

TEST_F(MessagePosting, AFullQueueDropsTheMessage) {
  std::vector<uint8_t> full(600, 9);
  full[599] = 0xFF;  // negative counts as free
  std::ofstream("msgwaits.dat", std::ios::binary).write(reinterpret_cast<const char*>(full.data()), 600);
  post_message(4, "fits");
  auto waits = bytes_of("msgwaits.dat");
  EXPECT_EQ(waits[599], 4);
  const auto texts = bytes_of("msg.dat");
  post_message(4, "dropped");
  EXPECT_EQ(bytes_of("msgwaits.dat"), waits);
  EXPECT_EQ(bytes_of("msg.dat"), texts);
}

}  // namespace
