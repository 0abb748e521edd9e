// The door's record access on real files in a fresh game directory.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "common/files.h"
#include "door/store/messages.h"
#include "door/store/player_file.h"
#include "door/store/user_names.h"
#include "platform/shared_file.h"
#include "platform/timing.h"
#include "tests/unit/kit_testing.h"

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
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&texts[150])), "third");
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

using HeldPlayerFile = FreshGame;

// The caller's line, on which another node lets go of the player file when
// the door has told the caller `release_after` times that it waits.
struct line_releasing : kit_test::fake_terminal {
  using fake_terminal::fake_terminal;
  bool write(std::string_view bytes) override {
    if (bytes.find("Waiting for disk access") != std::string_view::npos && ++told == release_after)
      other_node.close();
    return fake_terminal::write(bytes);
  }
  bool pause(int ms) override {
    ++pauses;
    return fake_terminal::pause(ms);
  }
  int told = 0;
  int release_after = 0;
  int pauses = 0;
  platform::SharedFile other_node;
};

int occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// A waiting door goes on as soon as another node lets go. Attempts whose wait
// runs out count as failed, and from the 10th one on the caller is told after
// each, before the next wait; the attempt after the node let go succeeds at
// once. The silent accesses are released by another thread meanwhile.
TEST_F(HeldPlayerFile, AWaitingDoorGoesOnWhenTheFileComesFree) {
  const common::player on_disk = sample("On disk");
  const std::string read_text = "\n\rWaiting for disk access\n\r";
  const std::string write_text = "\n\rWaiting for disk access...\n\r";
  struct row {
    const char* name;
    std::function<void()> access;
    int told;  // the caller is told this often before the node lets go; 0: silent
    const std::string& text;
  } rows[] = {
      {"getstats", [] { getstats(6); }, 2, read_text},
      {"wrt_stats", [&] { stats = on_disk; wrt_stats(6); }, 1, write_text},
      {"update_stats", [] { update_stats(6, [](common::player& p) { p.drunk = 2; }); }, 1, read_text},
      {"gstats", [] { stats = gstats(6); }, 0, read_text},
  };
  for (const row& r : rows) {
    wstats(on_disk, 6);
    stats = common::player{};
    od_control = od_control_t{};
    kit_test::fake_clock clk;
    line_releasing line(clk);
    line.type("k");  // the caller is still there
    ASSERT_EQ(line.other_node.open("pewbr.dat", platform::Access::read_write,
                                   platform::Sharing::deny_read_write),
              platform::OpenResult::ok);
    line.release_after = r.told;
    std::thread releasing;
    if (r.told == 0)
      releasing = std::thread([&line] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        line.other_node.close();
      });
    kit::start_session(line, clk, kit_test::throw_ended);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kit_test::end_status(r.access), std::nullopt) << r.name;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    kit::stop_session();
    if (releasing.joinable()) releasing.join();
    EXPECT_EQ(occurrences(line.output, r.text), r.told) << r.name;
    EXPECT_GT(line.pauses, 0) << r.name << ": the line was never looked at while waiting";
    // The wait sleeps in the system: it looks at the line now and then,
    // never once a millisecond.
    if (!platform::fast_mode()) {
      EXPECT_LE(line.pauses, waited.count() / 10 + 2) << r.name << " in " << waited.count() << " ms";
    }
    common::player want = on_disk;
    if (std::string(r.name) == "update_stats") want.drunk = 2;
    EXPECT_EQ(stats, want) << r.name;
    EXPECT_EQ(gstats(6), want) << r.name;
  }
  od_control = od_control_t{};
}

// A caller who hangs up while the door watches a held file ends the door at
// once, and nothing is written.
TEST_F(HeldPlayerFile, AHangUpWhileWatchingEndsTheDoor) {
  const auto before = bytes_of("pewbr.dat");
  od_control = od_control_t{};
  kit_test::fake_clock clk;
  line_releasing line(clk);
  ASSERT_EQ(line.other_node.open("pewbr.dat", platform::Access::read_write,
                                   platform::Sharing::deny_read_write),
            platform::OpenResult::ok);
  kit::start_session(line, clk, kit_test::throw_ended);
  stats = sample("Never written");
  EXPECT_EQ(kit_test::end_status([] { wrt_stats(6); }), 0);
  kit::stop_session();
  od_control = od_control_t{};
  EXPECT_EQ(line.pauses, 1);
  line.other_node.close();
  EXPECT_EQ(bytes_of("pewbr.dat"), before);
}

}  // namespace
