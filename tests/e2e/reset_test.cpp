// pbreset: the seven files of a fresh game, byte for byte, and its refusals.

#include <gtest/gtest.h>

#include <sys/stat.h>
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

// A file that cannot be replaced stops the reset before the new game is
// decided: the old game stays whole and nothing of the new one is left.
TEST(Reset, AFileThatCannotBeWrittenIsReported) {
  GameDir dir;
  dir.add_player(3, "Carl", evangelist("Carl"));
  fs::remove(dir.file("graph.dat"));
  fs::create_directory(dir.file("graph.dat"));
  std::map<std::string, std::vector<uint8_t>> before;
  for (const auto& f : common::kDataFiles)
    if (f.name != std::string("graph.dat")) before[f.name] = dir.read_bytes(f.name);
  const Outcome o = reset(dir.path(), {"--force"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.errors.find("cannot write graph.dat"), std::string::npos) << o.errors;
  for (const auto& [name, bytes] : before) EXPECT_EQ(dir.read_bytes(name), bytes) << name;
  EXPECT_FALSE(fs::exists(dir.file(".pbreset.tmp")));
  EXPECT_FALSE(fs::exists(dir.file("pbreset.new")));
}

// A reset cut short after its new game was decided (the set waits in
// pbreset.new, some files moved, some not): the next door finishes it before
// it plays, and plays in the new game whole.
TEST(Reset, ADecidedResetCutShortIsFinishedByTheNextDoor) {
  GameDir dir;
  dir.add_player(3, "Carl", evangelist("Carl"));
  dir.write_door32("Newbie");
  GameDir fresh({"--delete-days", "9"});
  fs::create_directory(dir.file("pbreset.new"));
  for (const char* name : {"pewbr.dat", "pbusr.dat", "msg.dat"})
    fs::copy_file(fresh.file(name), dir.file(std::string("pbreset.new/") + name));
  for (const char* name : {"msgwaits.dat", "pewbr.daz", "pewbr.dpi", "graph.dat", "pewbr.jnl"})
    fs::copy_file(fresh.file(name), dir.file(name), fs::copy_options::overwrite_existing);
  const Result r = play(dir, "xxBrother Bob\rxxQy");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_FALSE(fs::exists(dir.file("pbreset.new")));
  EXPECT_EQ(dir.days().delete_days, 9);
  EXPECT_EQ(dir.names()[1].str(), "Newbie");
  EXPECT_TRUE(dir.names()[3].empty());
}

// A set that cannot be moved into place (a directory where a file belongs)
// keeps the door, pbmaint and pbscore off the game, with a set-up error that
// says what to do; pbreset --force says what is in the way.
TEST(Reset, AResetThatCannotBeFinishedStopsEveryProgram) {
  GameDir dir;
  dir.write_door32("Carl");
  GameDir fresh;
  fs::create_directory(dir.file("pbreset.new"));
  fs::copy_file(fresh.file("graph.dat"), dir.file("pbreset.new/graph.dat"));
  fs::remove(dir.file("graph.dat"));
  fs::create_directory(dir.file("graph.dat"));
  const Result door = play(dir, "xxxx");
  EXPECT_EQ(door.status, 1);
  EXPECT_NE(door.errors.find("run pbreset --force"), std::string::npos) << door.errors;
  for (const std::string& program : {PBMAINT_BIN, PBSCORE_BIN}) {
    const Result r = run_program(dir, program, {});
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_NE(r.errors.find("run pbreset --force"), std::string::npos) << r.errors;
  }
  const Outcome o = reset(dir.path(), {"--force"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.errors.find("graph.dat"), std::string::npos) << o.errors;
  EXPECT_TRUE(fs::exists(dir.file("pbreset.new/graph.dat")));
}

// Links planted at every name a reset writes (run as root, as a sysop
// might) are replaced or removed, never followed: the files they point at
// keep every byte, and the game is a fresh one of regular files.
TEST(Reset, PlantedLinksAreNeverFollowed) {
  GameDir dir;
  dir.add_player(3, "Carl", evangelist("Carl"));
  const std::string target = dir.path() + ".precious";
  std::ofstream(target) << "the sysop's own file\n";
  chmod(target.c_str(), 0600);
  std::vector<std::string> names{".pbreset.tmp", "msg.dat", "pewbr.jnl"};
  for (const auto& f : common::kDataFiles) names.push_back(std::string(".") + f.name + ".new");
  for (const auto& name : names) {
    fs::remove(dir.file(name));
    fs::create_symlink(target, dir.file(name));
  }
  const Outcome o = reset(dir.path(), {"--force"});
  EXPECT_EQ(o.status, 0) << o.errors;
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the sysop's own file\n");
  for (const auto& f : common::kDataFiles) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(f.name)))) << f.name;
    EXPECT_EQ(dir.read_bytes(f.name), common::fresh_content(f, common::kDefaultDeleteDays))
        << f.name;
  }
  fs::remove(target);
}

}  // namespace
}  // namespace e2e
