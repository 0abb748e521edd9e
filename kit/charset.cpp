/*
 * Converts text between CP437 and UTF-8 through one table, kHigh, used in both directions:
 * cp437_to_utf8 indexes it by byte, cp437_from_unicode searches it by code point. Incoming UTF-8
 * is split into code points by for_each_code, which relies on utf8_length and utf8_decode to
 * reject malformed, overlong or out-of-range sequences. wants_utf8 picks the direction from a
 * setting, then from the locale variables on a local console.
 */
#include "kit/charset.h"

#include "kit/util.h"

namespace kit {
namespace {

// Unicode for CP437 0x80..0xFF.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes at most three bytes. That is enough here because every kHigh entry is below 0x10000.
// Example: 0x2591 becomes 0xE2 0x96 0x91; 0x00C7 becomes 0xC3 0x87.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Calls `each` with every code point of valid UTF-8 `text`; false at the first
// malformed sequence.
template <class Each>
bool for_each_code(std::string_view text, Each each) {
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    // A stray continuation byte or an invalid lead gives n = 0, which is then treated as
    // malformed.
    size_t n = b < 0x80 ? 1 : static_cast<size_t>(utf8_length(b));
    // A sequence cut off by the end of the text is malformed. Otherwise substr hands utf8_decode
    // exactly n bytes, which its length check requires.
    long code = n == 1 ? b : n == 0 || i + n > text.size() ? -1 : utf8_decode(text.substr(i, n));
    if (code < 0) return false;
    each(static_cast<char32_t>(code));
    i += n;
  }
  return true;
}

bool is_utf8_locale(const char* value) {
  std::string v = value;
  // Case-insensitive substring search, so "en_US.utf8" matches through "UTF8".
  for (std::string_view mark : {"UTF-8", "UTF8"}) {
    for (size_t i = 0; i + mark.size() <= v.size(); ++i)
      if (equal_nocase(std::string_view(v).substr(i, mark.size()), mark)) return true;
  }
  return false;
}

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      append_utf8(out, kHigh[b - 0x80]);
    }
  }
  return out;
}

int cp437_from_unicode(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  // A linear search over the 128 entries; 0x00A0, the last entry, maps to 0xFF.
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == code) return 0x80 + i;
  return -1;
}

std::string utf8_to_cp437(std::string_view text) {
  std::string out;
  // The boolean result is ignored, so on malformed input the output holds what was translated
  // before the first bad sequence.
  for_each_code(text, [&](char32_t code) {
    int b = cp437_from_unicode(code);
    out += b < 0 ? '?' : static_cast<char>(b);
  });
  return out;
}

bool is_utf8_text(std::string_view text) {
  bool beyond_ascii = false;
  bool valid = for_each_code(text, [&](char32_t code) { beyond_ascii = beyond_ascii || code >= 0x80; });
  // Pure ASCII gives false, which leaves the text on the CP437 path, where it passes through
  // unchanged anyway.
  return valid && beyond_ascii;
}

int utf8_length(unsigned char lead) {
  // 0xC0 and 0xC1 are excluded because they only begin overlong two-byte forms. Leads from 0xF5 up
  // would exceed 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

long utf8_decode(std::string_view s) {
  auto lead = static_cast<unsigned char>(s.empty() ? 0 : s[0]);
  int n = utf8_length(lead);
  if (n == 0 || s.size() != static_cast<size_t>(n)) return -1;
  // Keeps the lead's payload bits: 0x1F for n = 2, 0x0F for 3, 0x07 for 4. Example: E2 96 91 gives
  // 0x02, then 0x96, then 0x2591.
  long code = lead & (0x7F >> n);
  for (size_t i = 1; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (!is_continuation(b)) return -1;
    code = code << 6 | (b & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode are malformed.
  static constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return -1;
  return code;
}

bool wants_utf8(const char* setting, bool local, const char* lc_all, const char* lc_ctype, const char* lang) {
  // The "utf8" check comes first, and any other non-empty value falls through to the rules below.
  if (is_set(setting) && (equal_nocase(setting, "utf8") || equal_nocase(setting, "utf-8"))) return true;
  if (is_set(setting) && equal_nocase(setting, "cp437")) return false;
  // A BBS line ignores the locale entirely, even when it names UTF-8.
  if (!local) return false;
  // The first of these that is set decides, as for every program.
  for (const char* value : {lc_all, lc_ctype, lang})
    if (is_set(value)) return is_utf8_locale(value);
  return false;
}

}  // namespace kit
