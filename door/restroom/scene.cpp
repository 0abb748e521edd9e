/*
 * Output helpers: say colours and prints, and read_choice waits for a listed key, skipping the
 * null key, which strchr would match.
 */
#include "door/restroom/scene.h"

#include <cstring>

#include "door/frame/text_helpers.h"
#include "kit/od.h"

void say(int attrib, const char* text) {
  od_set_attrib(attrib);
  od_disp_str(text);
}

char read_choice(const char* keys) {
  for (;;) {
    const char key = upcase(od_get_key(true));
    if (key != '\0' && std::strchr(keys, key) != nullptr) return key;
  }
}
