/*
 * Runs the door program as a child process in a throwaway game directory, types keys into it and
 * reads back everything it shows. GameDir creates the directory, either by running the reset
 * program in it or by copying another GameDir, and reads and writes single records of its data
 * files at fixed offsets through the common encoders and decoders. Door feeds keys through a pipe,
 * and a ScreenReader collects the output. finish closes the keys, drains the screen and reaps the
 * child; collect then marks the child reaped so the destructor leaves it alone. PtyDoor runs the
 * same program on a pseudo-terminal instead, and run_command and Background run other programs
 * with files for their streams.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace fs = std::filesystem;

// An empty PEWBR_TEST_BIN_DIR counts as unset, so `built` is returned.
std::string program_path(const char* name, const char* built) {
  const char* dir = std::getenv("PEWBR_TEST_BIN_DIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) + "/" + name : built;
}

namespace {

// mkdtemp fills in the XXXXXX in place in tmpl's buffer, so every call yields a new directory and
// GameDirs made on several threads never share one.
std::string make_temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "pewbr-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// Retries a wait cut short by a signal, and reports a death by signal as 128 plus the signal
// number, as shells do.
int wait_status(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

// Runs a program in `dir` with stdin, stdout and stderr as given and the
// extra variables added to this process's environment. Everything the child
// needs is built before the fork.
pid_t spawn(const std::string& dir, const std::vector<std::string>& argv,
            const std::vector<std::string>& extra_env, int in, int out, int err) {
  // After a fork in a process that has other threads, the child may only make async-signal-safe
  // calls, so no allocation can happen past fork().
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& e : extra_env) env.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The descriptors passed in are opened close-on-exec, and dup2 clears that flag on the copy, so
  // only stdin, stdout and stderr reach the new program.
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // _exit skips the parent's atexit handlers and stdio buffers that the child inherited, and 126
  // or 127 reach the caller through wait_status.
  if (chdir(dir.c_str()) != 0) _exit(126);
  execve(args[0], args.data(), env.data());
  _exit(127);
}

// Copies an encoder's fixed-size array into the vector that write_bytes takes.
template <std::size_t N>
std::vector<uint8_t> to_vector(const std::array<uint8_t, N>& a) {
  return std::vector<uint8_t>(a.begin(), a.end());
}

}  // namespace

// The reset program runs inside the new directory with all three streams on /dev/null, and any
// nonzero status throws.
GameDir::GameDir(const std::vector<std::string>& reset_args) : path_(make_temp_dir()) {
  std::vector<std::string> argv{PBRESET_BIN};
  argv.insert(argv.end(), reset_args.begin(), reset_args.end());
  const int null_fd = open("/dev/null", O_RDWR);
  const pid_t pid = spawn(path_, argv, {}, null_fd, null_fd, null_fd);
  close(null_fd);
  if (wait_status(pid) != 0) throw std::runtime_error("pbreset failed");
}

// Each copy gets its own temporary directory, so runs from one prepared game all start from
// identical files and never see each other's writes.
GameDir::GameDir(copy_of copy) : path_(make_temp_dir()) {
  fs::copy(copy.original.path(), path_, fs::copy_options::recursive);
}

// Uses the error_code overload so the destructor never throws.
GameDir::~GameDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Writes the DOOR32.SYS drop file line by line: a negative socket gives comm type 0 and handle 0,
// anything else gives comm type 2 with that socket as the handle.
void GameDir::write_door32(const std::string& user_name, int emulation, int socket, int minutes) const {
  std::ofstream out(file("DOOR32.SYS"), std::ios::binary);
  out << (socket < 0 ? "0\r\n0" : "2\r\n" + std::to_string(socket)) << "\r\n38400\r\nTest BBS\r\n7\r\n" << user_name << "\r\nAlias\r\n20\r\n"
      << minutes << "\r\n" << emulation << "\r\n1\r\n";
}

// Gives each node its own subdirectory and DOOR32.SYS, with 60 minutes, emulation 0 and the node
// number on the fifth and last lines; create_directory does not fail if the directory already
// exists.
std::string GameDir::node(int node, const std::string& user_name) const {
  const std::string path = file("node" + std::to_string(node));
  std::filesystem::create_directory(path);
  std::ofstream out(path + "/DOOR32.SYS", std::ios::binary);
  out << "0\r\n0\r\n38400\r\nTest BBS\r\n"
      << node << "\r\n"
      << user_name << "\r\nAlias\r\n20\r\n60\r\n0\r\n"
      << node << "\r\n";
  return path;
}

// A missing file yields an empty vector, while the fixed-size readers below copy set counts out of
// it.
std::vector<uint8_t> GameDir::read_bytes(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void GameDir::write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::vector<uint8_t>> GameDir::snapshot() const {
  std::map<std::string, std::vector<uint8_t>> all;
  for (const auto& f : common::kDataFiles) all[f.name] = read_bytes(f.name);
  return all;
}

// Player records are 177 bytes each, so slot 2 starts at byte 354 of the file.
common::player GameDir::player(int slot) const {
  const auto bytes = read_bytes(common::kPlayerFile.name);
  std::array<uint8_t, common::kPlayerSize> b{};
  std::copy_n(bytes.begin() + slot * 177, 177, b.begin());
  return common::decode_player(b);
}

// Reads the whole file back, overwrites one record and rewrites the file, which keeps every other
// slot's bytes as they were.
void GameDir::set_player(int slot, const common::player& p) const {
  auto bytes = read_bytes(common::kPlayerFile.name);
  const auto b = common::encode_player(p);
  std::copy(b.begin(), b.end(), bytes.begin() + slot * 177);
  write_bytes(common::kPlayerFile.name, bytes);
}

common::name_table GameDir::names() const {
  const auto bytes = read_bytes(common::kNameFile.name);
  std::array<uint8_t, common::kNameTableSize> b{};
  std::copy_n(bytes.begin(), b.size(), b.begin());
  return common::decode_names(b);
}

// Writes the user name into the name table first, then stores the record in the same slot.
void GameDir::add_player(int slot, const std::string& user_name, common::player p) const {
  auto table = names();
  table[slot].set(user_name);
  write_bytes(common::kNameFile.name, to_vector(common::encode_names(table)));
  set_player(slot, p);
}

// Also writes DOOR32.SYS with this user name and the defaults of write_door32.
void GameDir::add_caller(int slot, const std::string& user_name, const common::player& p) const {
  write_door32(user_name);
  add_player(slot, user_name, p);
}

common::lastonxxx GameDir::days() const {
  const auto bytes = read_bytes(common::kDayFile.name);
  std::array<uint8_t, common::kLastonSize> b{};
  std::copy_n(bytes.begin(), b.size(), b.begin());
  return common::decode_laston(b);
}

void GameDir::set_days(const common::lastonxxx& d) const {
  write_bytes(common::kDayFile.name, to_vector(common::encode_laston(d)));
}

// Reads each byte back as a signed value.
common::recipient_table GameDir::recipients() const {
  const auto bytes = read_bytes(common::kRecipientFile.name);
  common::recipient_table t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<int8_t>(bytes[i]);
  return t;
}

// Message texts are 75-byte slots, so message 3 starts at byte 225.
std::string GameDir::message_text(int mesg) const {
  const auto bytes = read_bytes(common::kMessageFile.name);
  common::message_text t;
  std::copy_n(bytes.begin() + mesg * 75, 75, t.bytes.begin());
  return t.str();
}

// The text and the recipient byte share the index `mesg`, and each is a separate read, modify and
// rewrite of its own file.
void GameDir::post(int mesg, int to, const std::string& text) const {
  auto texts = read_bytes(common::kMessageFile.name);
  common::message_text t;
  t.set(text);
  std::copy(t.bytes.begin(), t.bytes.end(), texts.begin() + mesg * 75);
  write_bytes(common::kMessageFile.name, texts);
  auto waits = read_bytes(common::kRecipientFile.name);
  waits[mesg] = static_cast<uint8_t>(to);
  write_bytes(common::kRecipientFile.name, waits);
}

// God records are 4 bytes each, indexed by slot.
common::godxxx GameDir::god(int slot) const {
  const auto bytes = read_bytes(common::kGodFile.name);
  std::array<uint8_t, 4> b{};
  std::copy_n(bytes.begin() + slot * 4, 4, b.begin());
  return common::decode_god(b);
}

void GameDir::set_god(int slot, const common::godxxx& g) const {
  auto bytes = read_bytes(common::kGodFile.name);
  const auto b = common::encode_god(g);
  std::copy(b.begin(), b.end(), bytes.begin() + slot * 4);
  write_bytes(common::kGodFile.name, bytes);
}

Door::Door(const GameDir& dir, const std::vector<std::string>& args, unsigned seed,
           const std::vector<std::string>& extra_env)
    : Door({}, dir, args, seed, extra_env) {}

Door::Door(const std::vector<std::string>& wrapper, const GameDir& dir,
           const std::vector<std::string>& args, unsigned seed)
    : Door(wrapper, dir, args, seed, {}) {}

// The pipes are close-on-exec so that doors spawned at the same time on other threads cannot
// inherit this door's keyboard end, which would keep this door from ever reading end of input.
Door::Door(const std::vector<std::string>& wrapper, const GameDir& dir,
           const std::vector<std::string>& args, unsigned seed,
           const std::vector<std::string>& extra_env) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // Beside the game directory, not in it; one file per door.
  err_path_ = dir.path() + ".err-XXXXXX";
  // mkostemp fills in the XXXXXX of err_path_, so each door gets its own stderr file.
  const int err = mkostemp(err_path_.data(), O_CLOEXEC);
  std::vector<std::string> argv = wrapper;
  argv.push_back(PEWBR_BIN);
  argv.insert(argv.end(), args.begin(), args.end());
  // The first of two settings of a variable counts: the extra ones win.
  std::vector<std::string> env = extra_env;
  // These go after the extra variables, so an extra "PEWBR_FAST=0" overrides the "PEWBR_FAST=1"
  // here.
  env.insert(env.end(), {"PEWBR_FAST=1", "PEWBR_SEED=" + std::to_string(seed)});
  // LeakSanitizer cannot run in a traced process (a sanitizer build's door).
  if (!wrapper.empty()) env.push_back("ASAN_OPTIONS=detect_leaks=0");
  pid_ = spawn(dir.path(), argv, env, in[0], out[1], err);
  // The parent closes the child's ends so the child's exit closes the output pipe and reads see
  // end of file.
  close(in[0]);
  close(out[1]);
  close(err);
  to_door_ = in[1];
  from_door_ = out[0];
  screen_ = ScreenReader(from_door_);
  // Affects the whole process: a write to a door that has exited fails instead of killing the
  // test, and type() then stops.
  signal(SIGPIPE, SIG_IGN);
}

// pid_ is -1 once collect or reap has taken the status, so only a door still running gets killed
// here.
Door::~Door() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait_status(pid_);
  }
  if (to_door_ >= 0) close(to_door_);
  if (from_door_ >= 0) close(from_door_);
  unlink(err_path_.c_str());
}

// Loops over partial writes; a failed write means the door has exited, and the rest of the keys
// are dropped.
void Door::type(const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    const ssize_t n = write(to_door_, keys.data() + done, keys.size() - done);
    if (n <= 0) return;  // the door has gone
    done += static_cast<std::size_t>(n);
  }
}

// Takes the screen read so far and the whole stderr file, and gives up the pid because the child
// is already reaped.
Result Door::collect(int status) {
  Result r{screen_.screen(), "", status};
  pid_ = -1;
  std::ifstream err(err_path_, std::ios::binary);
  r.errors.assign(std::istreambuf_iterator<char>(err), {});
  return r;
}

void Door::close_keys() {
  if (to_door_ >= 0) close(to_door_);
  to_door_ = -1;
}

// Closing the keys first gives the door end of input, and draining before waiting keeps a door
// that is blocked writing to a full pipe from never exiting.
Result Door::finish() {
  close_keys();
  screen_.read_to_end();
  return collect(wait_status(pid_));
}

// Reads with a zero quiet time, taking only what the dead door left in the pipe.
Result Door::kill_now() {
  kill(pid_, SIGKILL);
  const int status = wait_status(pid_);
  screen_.read_to_end(std::chrono::milliseconds(0));
  return collect(status);
}

// Returns false on a timeout or on end of stream, but sets closed_ only for end of stream.
bool ScreenReader::read_some(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(fd_, buf, sizeof buf);
  if (n <= 0) {  // end of file; EIO: the door has closed its terminal
    closed_ = true;
    return false;
  }
  screen_.append(buf, static_cast<std::size_t>(n));
  return true;
}

// Searches only past the end of the last match, so repeated waits find successive occurrences, for
// example "They leave $" and then "Direct thy service>" later on.
bool ScreenReader::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto at = screen_.find(text, seen_);
    if (at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
  }
}

// Stops at the first quiet period with no output, or when the stream closes.
void ScreenReader::read_to_end(std::chrono::milliseconds quiet) {
  while (read_some(static_cast<int>(quiet.count()))) {
  }
}

// Returns true when the door is still connected after output has gone quiet or `most` has passed.
bool ScreenReader::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (!closed_ && std::chrono::steady_clock::now() < deadline) {
    if (!read_some(static_cast<int>(quiet.count()))) break;
  }
  return !closed_;
}

// forkpty makes the pseudo-terminal the child's controlling terminal; the argument and environment
// arrays are built before the fork, and the seed is fixed at 1.
PtyDoor::PtyDoor(const GameDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv{PEWBR_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> envs = env;
  envs.push_back("PEWBR_SEED=1");
  std::vector<char*> cenv;
  for (auto& e : envs) cenv.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) cenv.push_back(*e);
  cenv.push_back(nullptr);
  const std::string path = dir.path();
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ == 0) {
    if (chdir(path.c_str()) != 0) _exit(126);
    execve(cargs[0], cargs.data(), cenv.data());
    _exit(127);
  }
  screen_ = ScreenReader(master_);
}

PtyDoor::~PtyDoor() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyDoor::type(const std::string& keys) {
  [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size());
}

int PtyDoor::finish() {
  screen_.read_to_end(std::chrono::seconds(10));
  return reap(std::chrono::seconds(10));
}

// Closing the master side hangs up the terminal under the child, as a dropped line would.
void PtyDoor::hang_up() {
  close(master_);
  master_ = -1;
}

// A negative result means the child was still running after `within`, and pid_ is kept so the
// destructor kills it.
int PtyDoor::reap(std::chrono::milliseconds within) {
  const int status = reap_within(pid_, within);
  if (status >= 0) pid_ = -1;
  return status;
}

pid_t start_door(const GameDir& dir, const std::vector<std::string>& args, int in, int out, int err) {
  std::vector<std::string> argv{PEWBR_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawn(dir.path(), argv, {"PEWBR_SEED=1"}, in, out, err);
}

int Door::reap(std::chrono::milliseconds within) {
  const int status = reap_within(pid_, within);
  if (status >= 0) pid_ = -1;
  return status;
}

// Polls every 10 ms without blocking, so a child that never exits costs at most `within`.
int reap_within(pid_t pid, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Reads the peak resident size in KiB from the VmHWM line, or returns -1 when the line cannot be
// read.
long peak_memory_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// All keys go in at once and the keyboard then closes, so the door ends at whatever prompt the
// last key leaves it at.
Result play(const GameDir& dir, const std::string& keys, unsigned seed,
         const std::vector<std::string>& args) {
  Door door(dir, args, seed);
  door.type(keys);
  return door.finish();
}

Result run_program(const GameDir& dir, const std::string& program,
                   const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(dir.path(), argv, {"PEWBR_FAST=1"}, "", limit);
}

// The child's output goes to files rather than pipes, so it can never block on a full pipe while
// this loop only polls waitpid.
Result run_command(const std::string& dir, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env, const std::string& input,
                   std::chrono::milliseconds limit) {
  // In the temporary directory, not beside `dir`: that may be a full disk.
  const std::string side = make_temp_dir();
  const std::string in_path = side + "/in";
  const std::string out_path = side + "/out";
  const std::string err_path = side + "/err";
  std::ofstream(in_path, std::ios::binary) << input;
  const int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = spawn(dir, argv, env, in, out, err);
  close(in);
  close(out);
  close(err);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = -1;
  for (;;) {
    int st = 0;
    const pid_t done = waitpid(pid, &st, WNOHANG);
    if (done == pid) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    // A child still running at the deadline is killed, and status stays -1.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait_status(pid);
      break;
    }
    usleep(1000);
  }
  Result r{std::string(), std::string(), status};
  std::ifstream o(out_path, std::ios::binary);
  r.screen.assign(std::istreambuf_iterator<char>(o), {});
  std::ifstream e(err_path, std::ios::binary);
  r.errors.assign(std::istreambuf_iterator<char>(e), {});
  std::error_code ec;
  fs::remove_all(side, ec);
  return r;
}

// stdout and stderr both append to the same log file.
Background::Background(const std::string& dir, const std::vector<std::string>& argv, const std::string& log) {
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  pid_ = spawn(dir, argv, {}, in, out, out);
  close(in);
  close(out);
}

// Sends SIGTERM and waits up to 500 checks of 10 ms, five seconds in all, before SIGKILL.
Background::~Background() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 500 && running(); ++i) usleep(10000);
  if (!running()) return;
  kill(pid_, SIGKILL);
  wait_status(pid_);
}

// Any waitpid result other than 0, a reaped child or an error, marks the process as gone.
bool Background::running() {
  if (pid_ < 0) return false;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

common::player evangelist(const std::string& handle) {
  common::player p = common::blank_player();
  p.handle.set(handle);
  return p;
}

std::string numbered(const std::string& prefix, int n) { return prefix + std::to_string(n); }

std::string art(const std::string& name) {
  std::ifstream in(std::string(PEWBR_ART_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each search resumes one byte past the last match, so overlaps count: "aa" occurs twice in "aaa".
int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// Returns the text after the last form feed, or the whole screen if there is none.
std::string last_screen(const std::string& screen) {
  const auto at = screen.rfind('\f');
  return at == std::string::npos ? screen : screen.substr(at + 1);
}

// Returns the first seed, counting from 1, whose first random(n) draw equals `face`; the loop
// never ends if no seed gives it.
unsigned seed_drawing(int n, int face) {
  for (unsigned seed = 1;; ++seed)
    if (draws{seed}.random(n) == face) return seed;
}

}  // namespace e2e
