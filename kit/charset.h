#pragma once
// The game's texts and display files are CP437. A caller whose terminal
// speaks UTF-8 gets them translated, and his UTF-8 keys come back as CP437.

#include <string>
#include <string_view>

namespace kit {

// `text` with every byte from 0x80 up turned into its UTF-8 form; bytes below
// stay as they are (controls and escape sequences keep working).
std::string cp437_to_utf8(std::string_view text);

// The CP437 byte for a Unicode code point, or -1 when CP437 has none. ASCII
// maps to itself.
int cp437_from_unicode(char32_t code);

// `text` decoded as UTF-8 and turned into CP437; characters CP437 lacks become
// '?'. Only meaningful for valid UTF-8 (see is_utf8_text).
std::string utf8_to_cp437(std::string_view text);

// True when `text` is valid UTF-8 with at least one character beyond ASCII:
// a display file drawn in UTF-8 rather than CP437. (CP437 art is practically
// never valid UTF-8: its box and shade bytes are not followed by 0x80..0xBF.)
bool is_utf8_text(std::string_view text);

// The length of the UTF-8 sequence that `lead` begins: 2..4, or 0 when it
// begins none.
int utf8_length(unsigned char lead);

// Decodes one whole sequence of utf8_length(s[0]) bytes; -1 when malformed.
long utf8_decode(std::string_view s);

// Whether the caller's terminal takes UTF-8. `setting` is PEWBR_CHARSET
// ("utf8" or "cp437" force either way; anything else, or none, decides by
// the rest). Only a local console (`local`) follows the locale in
// LC_ALL / LC_CTYPE / LANG; a BBS line gets bytes. Null variables count as
// unset: some hosts give the door no environment at all.
bool wants_utf8(const char* setting, bool local, const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace kit
