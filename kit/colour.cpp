#include "kit/colour.h"

namespace kit {
namespace {

constexpr int kAscii = 0;
constexpr int kAvatar = 2;
constexpr int kBright = 0x08;
constexpr int kBlink = 0x80;

// ANSI colour numbers in PC order: black blue green cyan red magenta brown white.
constexpr char kAnsiDigit[] = "04261537";

int foreground(int attr) { return attr & 7; }
int background(int attr) { return (attr >> 4) & 7; }

void add(std::string& params, const std::string& p) {
  if (!params.empty()) params += ';';
  params += p;
}

}  // namespace

std::string ansi_colour(int from, int to) {
  std::string params;
  // SGR can switch bright and blink on but not off on its own: reset, then
  // send everything.
  bool reset = from < 0 || (from & ~to & (kBright | kBlink)) != 0;
  if (reset) {
    params = "0";
    from = 0;
  }
  if ((to & ~from & kBright) != 0) add(params, "1");
  if ((to & ~from & kBlink) != 0) add(params, "5");
  if (reset || foreground(to) != foreground(from)) add(params, {'3', kAnsiDigit[foreground(to)]});
  if (reset || background(to) != background(from)) add(params, {'4', kAnsiDigit[background(to)]});
  if (params.empty()) return "";
  return "\x1b[" + params + "m";
}

bool uses_ansi(int emulation) { return emulation != kAscii && emulation != kAvatar; }

// AVATAR: ^V^A attr sets the colour without blink, ^V^B adds blink.
std::string colour_code(int emulation, int from, int to) {
  if (emulation == kAscii || from == to) return "";
  if (uses_ansi(emulation)) return ansi_colour(from, to);
  std::string code = {'\x16', '\x01', static_cast<char>(to & ~kBlink)};
  if ((to & kBlink) != 0) code += "\x16\x02";
  return code;
}

// An ASCII terminal that ignores the form feed still starts the next screen
// on a line of its own, at column 1.
std::string clear_code(int emulation) {
  if (uses_ansi(emulation)) return "\x1b[2J\x1b[H";
  return emulation == kAscii ? "\f\r\n" : "\f";
}

// AVATAR: ^V^H row col.
std::string cursor_code(int emulation, int row, int col) {
  if (emulation == kAscii) return "";
  if (emulation == kAvatar) return {'\x16', '\x08', static_cast<char>(row), static_cast<char>(col)};
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace kit
