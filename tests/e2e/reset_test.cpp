// pbreset: the seven files of a fresh game, byte for byte, and its refusals.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string errors;
};

// Runs pbreset in `dir` with the arguments.
Outcome reset(const std::string& dir, const std::vector<std::string>& args) {
  const std::string err = dir + ".reset-errors";
  const std::string program = PBRESET_BIN;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !freopen(err.c_str(), "w", stderr) ||
        !freopen("/dev/null", "w", stdout))
      _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  std::ifstream in(err);
  Outcome o{WIFEXITED(st) ? WEXITSTATUS(st) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
  fs::remove(err);
  return o;
}

TEST(Reset, FreshGameFilesByteForByte) {
  GameDir dir({"--delete-days", "300"});
  const std::pair<const char*, std::size_t> sizes[] = {
      {"pewbr.dat", 4425}, {"pbusr.dat", 900}, {"msg.dat", 45000}, {"msgwaits.dat", 600},
      {"pewbr.daz", 52},   {"pewbr.dpi", 100}, {"graph.dat", 1600}};
  for (auto [name, size] : sizes) EXPECT_EQ(dir.read_bytes(name).size(), size) << name;

  // Every slot: street 1, 1000 minutes, $35000 (0x4708B800), zeros elsewhere.
  const auto players = dir.read_bytes("pewbr.dat");
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::size_t at = i % 177;
    uint8_t want = 0;
    if (at == 133) want = 1;
    if (at == 135) want = 0xE8;
    if (at == 136) want = 0x03;
    if (at == 168) want = 0xB8;
    if (at == 169) want = 0x08;
    if (at == 170) want = 0x47;
    ASSERT_EQ(players[i], want) << "byte " << i;
  }
  const auto days = dir.read_bytes("pewbr.daz");
  EXPECT_EQ(days[0], 300 % 256);
  EXPECT_EQ(days[1], 300 / 256);
  EXPECT_EQ(std::count(days.begin() + 2, days.end(), 0), 50);
  for (const char* zeros : {"pbusr.dat", "msgwaits.dat", "pewbr.dpi", "graph.dat"}) {
    const auto bytes = dir.read_bytes(zeros);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size())) << zeros;
  }
}

TEST(Reset, DefaultLimitIsFourteenDays) {
  GameDir dir;
  EXPECT_EQ(dir.days().delete_days, 14);
}

TEST(Reset, RefusesAnExistingGameUnlessForced) {
  GameDir dir;
  dir.add_player(3, "Someone", evangelist("Someone"));
  const auto before = dir.snapshot();
  Outcome o = reset(dir.path(), {});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.errors.find("--force"), std::string::npos) << o.errors;
  EXPECT_EQ(dir.snapshot(), before);

  o = reset(dir.path(), {"--force", "--delete-days", "5"});
  EXPECT_EQ(o.status, 0) << o.errors;
  EXPECT_TRUE(dir.names()[3].empty());
  EXPECT_EQ(dir.player(3), common::blank_player());
  EXPECT_EQ(dir.days().delete_days, 5);
}

// A caller's visit keeps his game: a forced reset waits until every door
// has ended.
TEST(Reset, RefusedWhileDoorsArePlaying) {
  GameDir dir;
  dir.write_door32("Ann Able");
  dir.add_player(1, "Ann Able", evangelist("Ann"));
  GameDir other;  // only for the second caller's drop file
  other.write_door32("Bea Bold");
  const auto before = dir.snapshot();
  Door ann(dir, {"/D."});
  ASSERT_TRUE(ann.wait_for("Press any key"));
  Outcome o = reset(dir.path(), {"--force"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.errors.find("1 door is playing"), std::string::npos) << o.errors;
  EXPECT_EQ(dir.snapshot(), before);

  Door bea(dir, {"/D" + other.file("DOOR32.SYS")});
  ASSERT_TRUE(bea.wait_for("Press any key"));
  ann.type(kToMenu);
  ASSERT_TRUE(ann.wait_for("Enter thy command >"));
  o = reset(dir.path(), {"--force"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.errors.find("2 doors are playing"), std::string::npos) << o.errors;
  EXPECT_FALSE(dir.names()[1].empty());

  ann.finish();
  bea.finish();
  o = reset(dir.path(), {"--force"});
  EXPECT_EQ(o.status, 0) << o.errors;
  EXPECT_TRUE(dir.names()[1].empty());
}

TEST(Reset, BadArgumentsChangeNothing) {
  GameDir dir;
  const auto before = dir.snapshot();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--force", "--delete-days", "0"},
        {"--force", "--delete-days", "1000"},
        {"--force", "--delete-days", "12x"},
        {"--force", "--delete-days"},
        {"--bogus"}}) {
    const Outcome o = reset(dir.path(), args);
    EXPECT_NE(o.status, 0) << args.back();
    EXPECT_FALSE(o.errors.empty()) << args.back();
  }
  EXPECT_EQ(dir.snapshot(), before);
}

TEST(Reset, AFileThatCannotBeWrittenIsReported) {
  GameDir dir;
  fs::remove(dir.file("pewbr.dat"));
  fs::create_directory(dir.file("pewbr.dat"));
  const Outcome o = reset(dir.path(), {"--force"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.errors.find("cannot write pewbr.dat"), std::string::npos) << o.errors;
  EXPECT_FALSE(fs::exists(dir.file(".pewbr.dat.new")));
}

}  // namespace
}  // namespace e2e
