/*
 * Draws the bracketed key of a menu line and passes a pressed key on to its command; a menu is a
 * span of command entries.
 */
#include "door/frame/screen.h"

#include "kit/od.h"

void menu_key(int colour, int key_colour, char key) {
  od_set_attrib(colour);
  od_disp_str("[");
  od_set_attrib(key_colour);
  od_printf("%c", key);
  od_set_attrib(colour);
}

void wait_for_key(int colour, const char* prompt) {
  od_set_attrib(colour);
  od_disp_str(prompt);
  od_get_key(true);
}

void draw_commands(std::span<const command> menu, int colour, int key_colour) {
  for (const command& c : menu) {
    menu_key(colour, key_colour, c.key);
    od_disp_str(c.text);
  }
}

// Every entry that matches the key runs, in menu order; an entry with a null `run` does nothing
// here.
void run_command(std::span<const command> menu, char key, int pn) {
  for (const command& c : menu)
    if (c.key == key && c.run != nullptr) c.run(pn);
}
