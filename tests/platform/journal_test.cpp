// The journal with real files and real processes: a writer (journal_writer)
// is killed or signalled by strace at a chosen pwrite64, and the next
// program, or one already running, must find its change whole or undone.

#include "platform/journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/shared_file.h"

namespace {

namespace fs = std::filesystem;
namespace journal = platform::journal;

// The change every writer makes: 12 bytes across the page boundary of a.dat
// and 3 bytes of b.dat. In the writer, after the journal is open, its
// pwrite64 calls are: 1 the header (pending), 2 the entry, 3 a.dat, 4 b.dat,
// 5 the header (applied).
const std::vector<std::string> kChange = {"a.dat:4090:ABCDEFGHIJKL", "b.dat:10:xyz"};
constexpr uint64_t kEntry1 = 4096 + 65536;  // the slot of entry 1

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint64_t header_field(int offset) {
  const std::string h = slurp(platform::kJournalFile);
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(h.at(offset + i));
  return v;
}
uint64_t seq() { return header_field(24); }
uint64_t applied() { return header_field(32); }
uint64_t flushed() { return header_field(40); }

void flip_byte(const std::string& path, uint64_t offset) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  const char c = static_cast<char>(f.get() ^ 0x5a);
  f.seekp(static_cast<std::streamoff>(offset));
  f.put(c);
}

// Runs argv to its end; the exit status, or 128 + the signal.
int run(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

bool have_strace() { return run({"sh", "-c", "command -v strace >/dev/null"}) == 0; }

// The writer under strace, with `inject` (e.g. "signal=KILL:when=3") at
// its pwrite64 calls.
int writer_with(const std::string& inject, const std::vector<std::string>& images = kChange) {
  std::vector<std::string> argv{"strace", "-o", "/dev/null", "-e", "trace=pwrite64",
                                "-e", "inject=pwrite64:" + inject, JOURNAL_WRITER_BIN};
  argv.insert(argv.end(), images.begin(), images.end());
  return run(argv);
}

// A game directory of two files, the working directory while it lives,
// with an empty journal.
class Game {
 public:
  Game() {
    char tmpl[] = "/tmp/journal-test-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream("a.dat", std::ios::binary) << std::string(8192, '\0');
    std::ofstream("b.dat", std::ios::binary) << std::string(100, '\0');
    std::string error;
    if (!journal::open(true, error)) throw std::runtime_error(error);
    journal::close();
  }
  ~Game() {
    journal::close();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

 private:
  fs::path dir_;
  fs::path old_;
};

bool before() {
  return slurp("a.dat") == std::string(8192, '\0') && slurp("b.dat") == std::string(100, '\0');
}

bool after() {
  std::string a(8192, '\0');
  a.replace(4090, 12, "ABCDEFGHIJKL");
  std::string b(100, '\0');
  b.replace(10, 3, "xyz");
  return slurp("a.dat") == a && slurp("b.dat") == b;
}

// The next program: opens the journal, which brings the game up to date.
void next_program() {
  std::string error;
  EXPECT_TRUE(journal::open(true, error)) << error;
  journal::close();
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_strace()) << "strace is needed to kill the writer at a system call";
  }
};

TEST_F(JournalTest, ACommittedChangeIsWholeAndNumbered) {
  Game game;
  ASSERT_EQ(run({JOURNAL_WRITER_BIN, kChange[0], kChange[1]}), 0);
  EXPECT_TRUE(after());
  EXPECT_EQ(seq(), 1u);
  EXPECT_EQ(applied(), 1u);
  ASSERT_EQ(run({JOURNAL_WRITER_BIN, "b.dat:0:q", "b.dat:99:r"}), 0);
  EXPECT_EQ(seq(), 2u);
  EXPECT_EQ(applied(), 2u);
  const std::string jnl = slurp(platform::kJournalFile);
  EXPECT_EQ(static_cast<uint8_t>(jnl.at(kEntry1)), 1);  // entry 1's own number
  EXPECT_EQ(static_cast<uint8_t>(jnl.at(kEntry1 + 65536)), 2);
  EXPECT_EQ(slurp("b.dat").front(), 'q');
  EXPECT_EQ(slurp("b.dat").back(), 'r');
}

TEST_F(JournalTest, AChangeTooLargeForAnEntryIsRefusedWhole) {
  Game game;
  std::string error;
  ASSERT_TRUE(journal::open(true, error)) << error;
  platform::Change change;
  const std::vector<uint8_t> big(40000, 'x');
  change.write("a.dat", 0, std::span(big.data(), 8192));
  change.write("b.dat", 0, big);
  change.write("a.dat", 0, big);
  EXPECT_FALSE(journal::commit(change, error));
  EXPECT_NE(error.find("over the"), std::string::npos) << error;
  EXPECT_TRUE(before());
}

// Killed before the entry is whole: undone; killed after: made whole.
TEST_F(JournalTest, AWriterKilledAtAnyWriteLeavesItsChangeWholeOrUndone) {
  const struct {
    int when;
    bool whole;
  } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {5, true}};
  for (const auto& c : cases) {
    Game game;
    EXPECT_EQ(writer_with("signal=KILL:when=" + std::to_string(c.when)), 128 + SIGKILL) << c.when;
    next_program();
    EXPECT_EQ(c.whole ? after() : before(), true) << "killed at pwrite64 " << c.when;
    EXPECT_EQ(seq(), applied()) << c.when;
  }
}

TEST_F(JournalTest, ATornEntryIsDroppedByItsChecksum) {
  // The image count, a byte of the first image, the second one's length and its
  // first byte.
  for (const uint64_t at : {kEntry1 + 16, kEntry1 + 72, kEntry1 + 100, kEntry1 + 108}) {
    Game game;
    EXPECT_EQ(writer_with("signal=KILL:when=3"), 128 + SIGKILL);
    flip_byte(platform::kJournalFile, at);
    next_program();
    EXPECT_TRUE(before()) << "flipped byte " << at;
    EXPECT_EQ(seq(), applied());
    EXPECT_EQ(seq(), 0u);
  }
}

// The second recovery writes the same bytes again: applying an entry twice
// is applying it once.
TEST_F(JournalTest, ARecoveryKilledHalfWayIsFinishedByTheNextOne) {
  Game game;
  EXPECT_EQ(writer_with("signal=KILL:when=4"), 128 + SIGKILL);
  EXPECT_FALSE(before());
  EXPECT_FALSE(after());
  // A writer with an empty change recovers at its open: a.dat (1), b.dat (2).
  EXPECT_EQ(writer_with("signal=KILL:when=2", {}), 128 + SIGKILL);
  EXPECT_EQ(seq(), 1u);
  EXPECT_EQ(applied(), 0u);
  next_program();
  EXPECT_TRUE(after());
  EXPECT_EQ(applied(), 1u);
  next_program();
  EXPECT_TRUE(after());
}

// A reader that opened the game before the writer died finds the change
// whole at its next transfer, though the files are half-written on the disk.
TEST_F(JournalTest, AReaderAlreadyRunningFindsAHalfMadeChangeWhole) {
  Game game;
  std::string error;
  ASSERT_TRUE(journal::open(true, error)) << error;
  platform::SharedFile b;
  ASSERT_EQ(b.open("b.dat", platform::Access::read, platform::Sharing::deny_none),
            platform::OpenResult::ok);
  EXPECT_EQ(writer_with("signal=KILL:when=4"), 128 + SIGKILL);
  ASSERT_EQ(slurp("b.dat"), std::string(100, '\0')) << "the writer got further than meant";
  std::vector<uint8_t> bytes(3);
  ASSERT_TRUE(b.read_at(10, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "xyz");
  EXPECT_TRUE(after());
  EXPECT_EQ(applied(), 1u);
}

// SIGTERM makes the writer _exit at once, as a door's second hang-up
// signal does; arriving in the middle of the change, it waits for its end.
TEST_F(JournalTest, ASignalThatEndsTheWriterWaitsUntilTheChangeIsWhole) {
  for (int when = 1; when <= 5; ++when) {
    Game game;
    EXPECT_EQ(writer_with("signal=TERM:when=" + std::to_string(when)), 3) << when;
    EXPECT_TRUE(after()) << "signalled at pwrite64 " << when;
    EXPECT_EQ(applied(), 1u) << when;
  }
}

// A header torn by a power cut is taken for a reboot: every entry in the
// journal past the last known flush is applied again, in order, so the
// files come back to the last change even where their own pages were lost.
// Twenty changes go round the sixteen entries, which flushes the files
// before an entry is reused.
TEST_F(JournalTest, AfterAPowerCutTheEntriesAreAppliedAgainInOrder) {
  Game game;
  for (char c = 'A'; c < 'A' + 20; ++c) {
    const std::string letter(1, c);
    ASSERT_EQ(run({JOURNAL_WRITER_BIN, "a.dat:0:" + letter, "b.dat:0:" + letter}), 0);
  }
  EXPECT_EQ(seq(), 20u);
  EXPECT_GE(flushed(), 20u - 16u);
  std::ofstream("a.dat", std::ios::binary) << std::string(8192, '\0');
  std::ofstream("b.dat", std::ios::binary) << std::string(100, '\0');
  flip_byte(platform::kJournalFile, 56);  // the boot id: the checksum fails
  next_program();
  EXPECT_EQ(slurp("a.dat").front(), 'T');
  EXPECT_EQ(slurp("b.dat").front(), 'T');
  EXPECT_EQ(seq(), 20u);
  EXPECT_EQ(applied(), 20u);
  EXPECT_EQ(flushed(), 20u);
  // Nothing is applied twice after that: a later direct write stays.
  std::fstream("a.dat", std::ios::in | std::ios::out | std::ios::binary).put('z');
  next_program();
  EXPECT_EQ(slurp("a.dat").front(), 'z');
}

// A program started with its standard output closed (some hosts do that)
// writes to descriptor 1 as if to the caller: that must never be the
// journal, which stays open for the whole run.
TEST_F(JournalTest, TheJournalIsNeverAStandardDescriptor) {
  Game game;
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(STDOUT_FILENO);
    std::string error;
    if (!journal::open(true, error)) _exit(2);
    _exit(::write(STDOUT_FILENO, "caller's text", 13) < 0 ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
  EXPECT_EQ(slurp(platform::kJournalFile).substr(0, 8), "PEWBRJNL");
}

}  // namespace
