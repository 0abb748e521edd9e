// The display files we ship: one of each kind for every name the game sends,
// and each fits an 80x25 screen, shown from the top, without wrapping or
// scrolling. The screen model reads the bytes as an ANSI terminal does.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
// A picture uses at most 24 rows, so the line after it still fits.
constexpr int kArtRows = 24;

// An 80x25 terminal with deferred wrap (a character in column 80 leaves the
// cursor there; only the next one would wrap). It records what would spoil
// a picture: a wrap, a scroll, or bytes it does not understand.
class Screen {
 public:
  explicit Screen(bool ansi) : ansi_(ansi) {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = escape(bytes, i);
      } else if (c == '\r') {
        col_ = 0;
        pending_wrap_ = false;
      } else if (c == '\n') {
        line_feed();
      } else if (c == 0x1a) {
        return;  // end of text; a SAUCE record may follow
      } else if (c < 0x20 || c == 0x7f) {
        fault("control byte " + std::to_string(c));
      } else if (c >= 0x80 && !ansi_) {
        fault("8-bit byte " + std::to_string(c) + " in an ASCII file");
      } else {
        put();
      }
    }
  }

  const std::vector<std::string>& faults() const { return faults_; }
  int last_row_used() const { return last_row_used_; }
  int widest() const { return widest_; }
  int column() const { return col_; }

 private:
  void fault(const std::string& what) { faults_.push_back(what + " at row " + std::to_string(row_ + 1)); }

  void put() {
    if (pending_wrap_) {
      fault("wrap");
      pending_wrap_ = false;
      col_ = 0;
      line_feed();
    }
    last_row_used_ = std::max(last_row_used_, row_ + 1);
    widest_ = std::max(widest_, col_ + 1);
    if (col_ == kColumns - 1)
      pending_wrap_ = true;
    else
      ++col_;
  }

  void line_feed() {
    pending_wrap_ = false;
    if (row_ == kRows - 1)
      fault("scroll");
    else
      ++row_;
  }

  // CSI sequences: SGR, clear screen, cursor position and moves. Returns
  // the index of the sequence's last byte.
  std::size_t escape(const std::string& bytes, std::size_t at) {
    if (!ansi_) {
      fault("escape in an ASCII file");
      return at;
    }
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      fault("escape without [");
      return at;
    }
    std::vector<int> params{0};
    std::size_t i = at + 2;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        params.back() = params.back() * 10 + (c - '0');
      } else if (c == ';') {
        params.push_back(0);
      } else {
        break;
      }
    }
    if (i >= bytes.size()) {
      fault("unfinished escape");
      return i;
    }
    command(bytes[i], params);
    return i;
  }

  void command(char final, const std::vector<int>& params) {
    const int n = std::max(params[0], 1);
    pending_wrap_ = false;
    switch (final) {
      case 'm':
        for (const int p : params)
          if (!(p <= 1 || p == 5 || p == 7 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47)))
            fault("SGR " + std::to_string(p));
        break;
      case 'J':
        if (params[0] != 2) fault("erase other than the whole screen");
        break;
      case 'K':
        break;
      case 'H':
      case 'f':
        row_ = std::clamp(n, 1, kRows) - 1;
        col_ = std::clamp(params.size() > 1 ? std::max(params[1], 1) : 1, 1, kColumns) - 1;
        break;
      case 'A': row_ = std::max(row_ - n, 0); break;
      case 'B': row_ = std::min(row_ + n, kRows - 1); break;
      case 'C': col_ = std::min(col_ + n, kColumns - 1); break;
      case 'D': col_ = std::max(col_ - n, 0); break;
      default:
        fault(std::string("escape command ") + final);
    }
  }

  bool ansi_;
  int row_ = 0;
  int col_ = 0;
  bool pending_wrap_ = false;
  int last_row_used_ = 0;
  int widest_ = 0;
  std::vector<std::string> faults_;
};

std::string read_art(const std::string& name) {
  std::ifstream in(std::string(PEWBR_ART_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The model catches what it is there to catch.
TEST(ArtScreen, FindsWrapsScrollsAndStrayBytes) {
  struct Case {
    std::string bytes;
    bool ansi;
    bool faulty;
    const char* why;
  };
  const std::string full_line(80, '#');
  std::string twenty_five_lines;
  for (int i = 0; i < 25; ++i) twenty_five_lines += "x\r\n";
  const Case cases[] = {
      {full_line + "\r\n", true, false, "80 columns then a line break"},
      {full_line + "#\r\n", true, true, "81 columns wrap"},
      {"\x1b[1;75H" + std::string(7, '#'), true, true, "a move then text past the edge"},
      {twenty_five_lines, true, true, "the 25th line break scrolls"},
      {"\x1b[2J\x1b[H\x1b[1;33m\xdb\xb2\xb1\xb0\x1b[0m\r\n", true, false, "CP437 blocks in colour"},
      {"\xdb\r\n", false, true, "8-bit byte in an ASCII file"},
      {"\x1b[1mx\r\n", false, true, "escape in an ASCII file"},
      {"\x1b[?25l", true, true, "private sequence"},
      {"a\tb\r\n", true, true, "tab"},
      {"\x1b[38;5;200m", true, true, "256-colour SGR"},
  };
  for (const Case& c : cases) {
    Screen s(c.ansi);
    s.feed(c.bytes);
    EXPECT_EQ(!s.faults().empty(), c.faulty) << c.why;
  }
}

// Every name the door sends: the intro, the service, the win and the ten
// item pictures.
const char* const kDisplayFiles[] = {"pbintro", "service", "church", "certify", "bible",
                                     "onion",   "brsuit",  "blsuit", "tie",     "wig",
                                     "teeth",   "cross",   "caddy"};

TEST(Art, EveryDisplayFileFitsTheScreenInBothKinds) {
  for (const char* name : kDisplayFiles) {
    for (const bool ansi : {true, false}) {
      const std::string file = std::string(name) + (ansi ? ".ans" : ".asc");
      const std::string bytes = read_art(file);
      ASSERT_FALSE(bytes.empty()) << file << " is missing";
      Screen s(ansi);
      s.feed(bytes);
      for (const std::string& f : s.faults()) ADD_FAILURE() << file << ": " << f;
      EXPECT_LE(s.last_row_used(), kArtRows) << file;
      EXPECT_LE(s.widest(), kColumns) << file;
      // A picture leaves the cursor where a line starts.
      EXPECT_EQ(s.column(), 0) << file;
    }
  }
}

// The ANSI pictures are drawn in colour and use the PC's own characters.
TEST(Art, AnsiPicturesUseColourAndCp437) {
  int with_blocks = 0;
  for (const char* name : kDisplayFiles) {
    const std::string bytes = read_art(std::string(name) + ".ans");
    EXPECT_NE(bytes.find("\x1b[1;"), std::string::npos) << name;
    for (const char c : bytes)
      if (static_cast<unsigned char>(c) >= 0x80) {
        ++with_blocks;
        break;
      }
  }
  EXPECT_EQ(with_blocks, static_cast<int>(std::size(kDisplayFiles)));
}

}  // namespace
