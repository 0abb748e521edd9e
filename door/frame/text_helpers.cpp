/*
 * Reads numbers and Y/N answers from the caller and shapes small pieces of text: ordinal endings
 * and plural "s".
 */
#include "door/frame/text_helpers.h"

#include "kit/od.h"

int read_num() {
  char buf[3];
  // Input is limited to two characters between '0' and '9', so the result lies in 0..99.
  od_input_str(buf, 2, '0', '9');
  if (buf[0] == '\0') return 0;
  if (buf[1] == '\0') return buf[0] - '0';
  return (buf[0] - '0') * 10 + (buf[1] - '0');
}

char upcase(char cp) {
  const auto code = static_cast<unsigned char>(cp);
  // Codes 0x61..0x7F lose the 0x20 bit, which maps them onto 0x41..0x5F.
  if (code > 0x60 && code < 0x80) return static_cast<char>(code & ~0x20);
  return cp;
}

const char* ordinal_ending(int street) {
  // 11, 12 and 13 take "th", so 12 gives "th" while 22 gives "nd".
  if (street > 10 && street < 14) return "th";
  switch (street % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

void suffix(int street) { od_disp_str(ordinal_ending(street)); }

char read_yes_no() {
  for (;;) {
    const char key = upcase(od_get_key(true));
    if (key == 'Y' || key == 'N') return key;
  }
}

void plural(int n) {
  if (n != 1) od_disp_str("s");
}
