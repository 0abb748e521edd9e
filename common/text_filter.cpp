/*
 * Copies the text, replacing each byte outside 0x20..0x7E with '?'.
 */
#include "common/text_filter.h"

namespace common {

std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c < 0x20 || c > 0x7e) c = '?';
  return out;
}

}  // namespace common
