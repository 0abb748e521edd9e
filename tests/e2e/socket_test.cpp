// The caller on a TCP socket that the BBS hands over in the drop file, with
// telnet on it: the door takes the commands out of his keys, answers them,
// doubles 0xFF, and ends when he drops the connection.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

constexpr char IAC = '\xff', DONT = '\xfe', DO = '\xfd', WONT = '\xfc', WILL = '\xfb', SB = '\xfa', SE = '\xf0';
constexpr char ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

std::string cmd(char verb, char option) { return {IAC, verb, option}; }

const std::string kOpening = cmd(WILL, ECHO) + cmd(WILL, SGA);
// Our intro with a CP437 0xFF (a blank) in it.
const std::string kIntro = "\x1b[1;35mIntro\xff" "Art\r\n";

// A caller connected over 127.0.0.1. The door's end of the connection is
// left open across exec for the door; the test's own descriptors are not.
class TcpCaller {
 public:
  TcpCaller() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    client_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || client_ < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len) != 0 ||
        connect(client_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
      throw std::runtime_error("no loopback connection");
    door_end_ = accept4(listener, nullptr, nullptr, 0);
    close(listener);
  }
  ~TcpCaller() {
    if (door_end_ >= 0) close(door_end_);
    if (client_ >= 0) close(client_);
  }
  TcpCaller(const TcpCaller&) = delete;
  TcpCaller& operator=(const TcpCaller&) = delete;

  int door_end() const { return door_end_; }
  // The door has it now: when the door ends, the connection closes.
  void handed_over() {
    close(door_end_);
    door_end_ = -1;
  }
  void type(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // The caller drops the connection.
  void hang_up() {
    close(client_);
    client_ = -1;
  }
  // From here on what the door sends is read.
  void start_reading() { screen_ = ScreenReader(client_); }
  ScreenReader& screen() { return screen_; }

 private:
  int client_ = -1;
  int door_end_ = -1;
  ScreenReader screen_{-1};
};

// A game with our intro, and a door whose drop file names the caller's socket.
struct SocketVisit {
  // `bbs`: the BBS software DOOR32.SYS line 4 names; `minutes`: the caller's time left.
  void start(const std::vector<std::string>& env = {}, bool door_sys = false, const std::string& bbs = "Test BBS",
             int minutes = 60) {
    std::ofstream(dir.file("pbintro.ans"), std::ios::binary) << kIntro;
    if (door_sys) {
      std::ofstream out(dir.file("DOOR.SYS"), std::ios::binary);
      for (int n = 1; n <= 52; ++n) {
        out << (n == 1 ? "COM0:SOCKET" + std::to_string(tcp.door_end()) : n == 10 ? "Tel Caller" : n == 20 ? "GR" : "60")
            << "\r\n";
      }
    } else {
      std::ofstream(dir.file("DOOR32.SYS"), std::ios::binary)
          << "2\r\n" << tcp.door_end() << "\r\n38400\r\n" << bbs << "\r\n7\r\nTel Caller\r\nAlias\r\n20\r\n" << minutes << "\r\n1\r\n1\r\n";
    }
    door = std::make_unique<Door>(dir, std::vector<std::string>{"/D."}, 1, env);
    tcp.handed_over();
    tcp.start_reading();
  }

  GameDir dir;
  TcpCaller tcp;
  std::unique_ptr<Door> door;
};

// A new caller plays his first visit with telnet negotiations mixed into his
// keys, even inside the handle he types; Enter comes as CR NUL.
TEST(Socket, PlaysAVisitOverTelnet) {
  SocketVisit v;
  v.start();
  ScreenReader& screen = v.tcp.screen();
  ASSERT_TRUE(screen.wait_for("Press any key..."));
  v.tcp.type(cmd(DO, ECHO) + cmd(WILL, NAWS) + IAC + SB + NAWS + '\0' + '\x50' + '\0' + '\x18' + IAC + SE + "x");
  ASSERT_TRUE(screen.wait_for("Press any key..."));
  v.tcp.type(std::string(1, IAC));
  v.tcp.type(std::string(1, DO) + TTYPE + "x");
  ASSERT_TRUE(screen.wait_for("Please choose a handle"));
  v.tcp.type("Tel" + cmd(DO, SGA) + IAC + SB + TTYPE + '\0' + "ANSI" + IAC + SE + "Net" + std::string("\r\0", 2));
  ASSERT_TRUE(screen.wait_for("A word to the wise"));
  v.tcp.type("xx");
  ASSERT_TRUE(screen.wait_for("Enter thy command >"));
  v.tcp.type("Q" + cmd(WILL, SGA) + "y");
  ASSERT_TRUE(screen.wait_for("Press a key to return to the BBS..."));
  v.tcp.type("x");
  screen.read_to_end(std::chrono::seconds(20));
  v.tcp.hang_up();  // in case the door did not end
  const Result r = v.door->finish();

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.screen, "") << "the local console stays quiet";
  const std::string& seen = screen.screen();
  EXPECT_EQ(seen.rfind(kOpening, 0), 0u) << "the door offers echo first";
  EXPECT_NE(seen.find("\x1b[1;35mIntro\xff\xff" "Art"), std::string::npos) << "0xFF doubled";
  EXPECT_NE(seen.find(cmd(DONT, NAWS)), std::string::npos);
  EXPECT_NE(seen.find(cmd(WONT, TTYPE)), std::string::npos);
  EXPECT_EQ(v.dir.names()[1].str(), "Tel Caller");
  EXPECT_EQ(v.dir.player(1).handle.str(), "TelNet");
  // The door's own end: the last line breaks, then the colours reset.
  ASSERT_GE(seen.size(), 8u);
  EXPECT_EQ(seen.substr(seen.size() - 8), "\n\r\n\r\x1b[0m");
}

// The caller drops the connection at the menu: the door ends at once with
// status 0 and leaves the files as they were.
TEST(Socket, ClosingTheConnectionEndsTheDoorWithFilesWhole) {
  SocketVisit v;
  v.dir.add_player(1, "Tel Caller", evangelist("Bob"));
  v.start();
  ASSERT_TRUE(v.tcp.screen().wait_for("Press any key..."));
  v.tcp.type(kToMenu);
  ASSERT_TRUE(v.tcp.screen().wait_for("Enter thy command >"));
  const auto before = v.dir.snapshot();
  v.tcp.hang_up();
  const Result r = v.door->finish();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(v.dir.snapshot(), before);
  EXPECT_EQ(v.dir.player(1).handle.str(), "Bob");
}

// Both drop files can name the socket. A BBS that passes the socket through
// and does the telnet work itself (Synchronet, by DOOR32.SYS line 4) gets the
// stream as it is; PEWBR_TELNET=0 or 1 decides for any BBS.
TEST(Socket, EitherDropFileTelnetOnOrOff) {
  const std::string synchronet = "Synchronet BBS for Linux  Version 3.22a";
  struct row {
    const char* name;
    bool door_sys;
    std::vector<std::string> env;
    bool telnet;
    std::string bbs;
  } rows[] = {
      {"DOOR32.SYS", false, {}, true, "Test BBS"},
      {"DOOR.SYS COM0:SOCKETn", true, {}, true, ""},
      {"telnet off", false, {"PEWBR_TELNET=0"}, false, "Test BBS"},
      {"Synchronet does the telnet", false, {}, false, synchronet},
      {"Synchronet, telnet on", false, {"PEWBR_TELNET=1"}, true, synchronet},
  };
  for (const row& c : rows) {
    SocketVisit v;
    v.start(c.env, c.door_sys, c.bbs);
    ASSERT_TRUE(v.tcp.screen().wait_for("Press any key...")) << c.name;
    const std::string& seen = v.tcp.screen().screen();
    EXPECT_EQ(seen.rfind(kOpening, 0) == 0, c.telnet) << c.name;
    EXPECT_EQ(seen.find(c.telnet ? "Intro\xff\xff" "Art" : "Intro\xff" "Art\r\n") != std::string::npos, true) << c.name;
    v.tcp.hang_up();
    const Result r = v.door->finish();
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.errors;
    EXPECT_EQ(r.screen, "") << c.name;
  }
}

// Any handle but -1 (standard input and output) must be an open socket,
// whether or not it could be a descriptor at all.
TEST(Socket, HandleThatIsNoOpenSocketIsASetUpError) {
  for (const int handle : {0, 2, 250, 65535, 65536, -7}) {
    GameDir dir;
    std::ofstream(dir.file("DOOR32.SYS"), std::ios::binary)
        << "2\r\n" << handle << "\r\n38400\r\nTest BBS\r\n7\r\nAnn Able\r\nAlias\r\n20\r\n60\r\n1\r\n1\r\n";
    const auto before = dir.snapshot();
    const Result r = play(dir, "xx");
    EXPECT_EQ(r.status, 1) << handle;
    EXPECT_EQ(r.screen, "This door is not set up correctly. Please tell the sysop.\r\n") << handle;
    EXPECT_NE(r.errors.find("comm handle " + std::to_string(handle) + " is not an open socket"), std::string::npos)
        << r.errors;
    EXPECT_EQ(dir.snapshot(), before);
  }
}

// Synchronet runs a socket door with standard I/O on /dev/null and the caller
// on the one socket it leaves open; with DOOR.SYS (COM1:) the door would have
// no caller. A set-up error: the caller reads the line on that socket, which
// stays his until he presses a key.
TEST(Socket, DoorSysOnASocketDoorIsASetUpErrorTheCallerCanRead) {
  GameDir dir;
  {
    std::ofstream out(dir.file("DOOR.SYS"), std::ios::binary);
    for (int n = 1; n <= 52; ++n) out << (n == 1 ? "COM1:" : n == 10 ? "Ann Able" : n == 20 ? "GR" : "60") << "\r\n";
  }
  const auto before = dir.snapshot();
  TcpCaller tcp;
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const std::string err_path = dir.path() + ".err";
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = start_door(dir, {"/D" + dir.file("DOOR.SYS")}, null_fd, null_fd, err);
  close(null_fd);
  close(err);
  tcp.handed_over();
  tcp.start_reading();
  EXPECT_TRUE(tcp.screen().wait_for("This door is not set up correctly. Please tell the sysop.\r\n"));
  EXPECT_TRUE(tcp.screen().settle(std::chrono::milliseconds(1000), std::chrono::milliseconds(1500)))
      << "the door ended without holding the line";
  tcp.type("x");
  const int status = reap_within(pid, std::chrono::seconds(3));
  if (status < 0) {
    kill(pid, SIGKILL);
    reap_within(pid, std::chrono::seconds(5));
  }
  EXPECT_EQ(status, 1);
  std::ifstream in(err_path, std::ios::binary);
  const std::string errors(std::istreambuf_iterator<char>(in), {});
  unlink(err_path.c_str());
  EXPECT_NE(errors.find("DOOR.SYS names COM1: but standard input is /dev/null; for a socket door use DOOR32.SYS"),
            std::string::npos)
      << errors;
  EXPECT_EQ(dir.snapshot(), before);
}

// A caller at the menu: a known player, his door on the socket.
struct SocketAtMenu : SocketVisit {
  explicit SocketAtMenu(const std::vector<std::string>& env, int minutes = 60) {
    dir.add_player(1, "Tel Caller", evangelist("Bob"));
    start(env, false, "Test BBS", minutes);
    tcp.type(kToMenu);
  }
  bool at_menu() { return tcp.screen().wait_for("Enter thy command >"); }
};

// A client that stops reading while the door has much to say (a menu redrawn
// for every key): once the line has taken nothing for PEWBR_WRITE_TIMEOUT the
// door counts the caller gone, ends with status 0 and leaves the files whole,
// and the sysop can then reset the game.
TEST(Socket, AClientThatNeverReadsIsAHangUp) {
  SocketAtMenu v({"PEWBR_WRITE_TIMEOUT=2", "PEWBR_INACTIVITY=5"});
  ASSERT_TRUE(v.at_menu());
  const auto at_menu = v.dir.snapshot();
  // Each key redraws the menu: some 30 MB, far more than the socket buffers
  // hold.
  v.tcp.type(std::string(50000, '?'));
  const int status = v.door->reap(std::chrono::seconds(40));
  EXPECT_EQ(status, 0) << "the door still runs, or ended otherwise";
  EXPECT_EQ(v.dir.snapshot(), at_menu);
  if (status >= 0) {
    const Result reset = run_program(v.dir, PBRESET_BIN, {"--force"});
    EXPECT_EQ(reset.status, 0) << reset.screen << reset.errors;
  }
}

// What is not a key does not keep a caller: with a 4-second idle limit a
// telnet NOP every second (a client's keep-alive) or a subnegotiation that
// never ends, fed a byte at a time, still ends the visit; and the BBS time
// ends on the clock with NOPs arriving and no idle limit.
TEST(Socket, KeepAlivesAreNoKeys) {
  struct row {
    const char* name;
    std::vector<std::string> env;
    int minutes;
    std::string first, every;  // sent once, then again and again
    int every_ms;
    const char* end;
  } rows[] = {
      {"NOP every second", {"PEWBR_INACTIVITY=4"}, 2, "", std::string{IAC, '\xf1'}, 1000,
       "Inactivity timeout."},
      {"open subnegotiation", {"PEWBR_INACTIVITY=4"}, 2, std::string{IAC, SB, TTYPE}, "a", 200,
       "Inactivity timeout."},
      {"NOPs through the BBS time", {"PEWBR_INACTIVITY=0", "PEWBR_MINUTE_MS=3000"}, 1, "",
       std::string{IAC, '\xf1'}, 500, "Your time on the BBS is used up."},
  };
  for (const row& c : rows) {
    SocketAtMenu v(c.env, c.minutes);
    ASSERT_TRUE(v.at_menu()) << c.name;
    v.tcp.type(c.first);
    bool ended = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < give_up) {
      v.tcp.type(c.every);
      ended = v.tcp.screen().wait_for(c.end, std::chrono::milliseconds(c.every_ms));
    }
    EXPECT_TRUE(ended) << c.name << ": still running after 30 s";
    v.tcp.hang_up();
    EXPECT_EQ(v.door->finish().status, 0) << c.name;
  }
}

// Whatever the caller sends, the door stays small: a flood while the intro
// pauses (everything arrives before the game takes a key) and a megabyte of
// IAC IAC pasted at the menu (each pair a key that redraws the menu). The
// type-ahead keeps a few KiB; the rest is dropped.
TEST(Socket, FloodsKeepTheDoorSmall) {
  constexpr long kLimitKib = 16 * 1024;
  {
    SocketVisit v;
    v.start({"PEWBR_FAST=0"});
    ASSERT_TRUE(v.tcp.screen().wait_for("Press any key..."));
    v.tcp.type("x");
    ASSERT_TRUE(v.tcp.screen().wait_for("Play fair, tithe often"));
    const std::string flood(1 << 20, 'z');
    for (int mb = 0; mb < 48; ++mb) v.tcp.type(flood);
    ASSERT_TRUE(v.tcp.screen().wait_for("Press any key...", std::chrono::seconds(30)));
    const long peak = peak_memory_kib(v.door->pid());
    std::printf("flood of 48 MiB in the intro's pause: peak memory %ld KiB\n", peak);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kLimitKib);
    v.tcp.hang_up();
    EXPECT_EQ(v.door->finish().status, 0);
  }
  {
    SocketAtMenu v({});
    ASSERT_TRUE(v.at_menu());
    // Pasted in pieces, the screen read in between, so that neither side
    // waits for the other with full buffers.
    std::string piece;
    for (int k = 0; k < (1 << 15); ++k) piece += std::string{IAC, IAC};
    for (int k = 0; k < 16; ++k) {
      v.tcp.type(piece);
      v.tcp.screen().settle(std::chrono::milliseconds(1), std::chrono::seconds(1));
    }
    v.tcp.screen().settle(std::chrono::seconds(2), std::chrono::seconds(120));
    const long peak = peak_memory_kib(v.door->pid());
    std::printf("1 MiB of IAC IAC at the menu: peak memory %ld KiB, %zu bytes sent back\n", peak,
                v.tcp.screen().screen().size());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kLimitKib);
    v.tcp.hang_up();
    EXPECT_EQ(v.door->finish().status, 0);
  }
}

}  // namespace
}  // namespace e2e
