#include "door/restroom/scene.h"

#include <algorithm>
#include <cstring>

#include "door/frame/text_helpers.h"
#include "kit/od.h"

void say(int attrib, const char* text) {
  od_set_attrib(attrib);
  od_disp_str(text);
}

void wait_with(int attrib, const char* text) {
  say(attrib, text);
  od_get_key(true);
}

void choice_line(int frame, int key_colour, char key, const char* rest) {
  say(frame, "[");
  od_set_attrib(key_colour);
  od_printf("%c", key);
  say(frame, rest);
}

char read_choice(const char* keys) {
  for (;;) {
    const char key = upcase(od_get_key(true));
    if (key != '\0' && std::strchr(keys, key) != nullptr) return key;
  }
}

void add_righteousness(common::player& p, int delta) {
  p.rightlvl = static_cast<int16_t>(std::clamp(p.rightlvl + delta, -1000, 1000));
}

void take_time(common::player& p, int minutes) {
  p.plytime = static_cast<int16_t>(std::max(p.plytime - minutes, 0));
}
