#pragma once
// Our door kit: everything the door says to or hears from the caller goes
// through these operations. The caller sits on standard input and output
// (a BBS pipes or pty-connects them, or the sysop plays locally), or on the
// socket the drop file names.
//
// Any operation used before od_init() brings the kit up itself.

#include <cstddef>
#include <string>

struct od_control_t {
  // Set by the door before od_init.
  std::string info_path;              // drop file, or the directory that holds it, taken whole
  const char* od_prog_name = "";      // shown in kit messages
  long od_inactivity = 0;             // seconds without a key before the door ends; 0 = never
                                      // (PEWBR_INACTIVITY=n in the environment overrides it)
  void (*od_before_exit)() = nullptr; // called by od_exit before the kit shuts down
  // Called once when the caller leaves before the door's own end: he hangs
  // up, or his BBS time or the idle limit ends the door. The door settles
  // there, with nothing on the screen, what he left unfinished. Its waits
  // only sleep, and a key wait inside it ends the door. Never called on an
  // end the door makes itself (od_exit, od_setup_error).
  void (*od_on_hangup)() = nullptr;
  int od_node = 1;                    // node number, selects DORINFOn.DEF
  bool node_only = false;             // /N was given: a directory gives only the node's DORINFOn.DEF
  bool drop_file_required = false;    // /D or /N was given: no local login

  // Filled by od_init.
  char user_name[36] = "";            // the caller's BBS name, the game's key
  int user_emulation = 1;             // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 max graphics
  int user_timelimit = 0;             // minutes left on the BBS at entry, 0 = unknown, below 0 none
  bool user_utf8 = false;             // the caller's terminal takes UTF-8: CP437 goes out translated
  bool local_mode = false;            // no drop file: the sysop plays at the console
};

extern od_control_t od_control;

// Sets od_control.info_path to `path`, whole.
void od_set_info_path(const char* path);

// Takes the caller's terminal raw and catches hang-ups. The door calls it
// first thing, so that keys typed early are kept and not echoed; od_init
// does it too.
void od_early_init();

// Reads the drop file (or, when none is required and the working directory
// has none, asks the local sysop for a name) and brings up the caller's line:
// his socket when the drop file names one, else standard input and output.
// On a socket the door does the telnet work unless the drop file names a BBS
// that does it itself; PEWBR_TELNET=0 or 1 decides instead. The character set
// follows PEWBR_CHARSET=utf8|cp437, else the locale on a local console, else
// CP437. A missing or malformed drop file, a caller's name the game cannot
// keep, a handle that is not an open socket, and standard input or output
// that cannot be a caller's line (/dev/null) are set-up errors.
void od_init();

// Output collects in a buffer. Waiting for a key, every pause and retry wait,
// and ending send it.
void od_flush();

void od_disp_str(const char* text);
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// PC text attribute: foreground bits 0-2, bright bit 3, background 4-6, blink 7.
void od_set_attrib(int attribute);
void od_clr_scr();
void od_set_cursor(int row, int col);
// The next key; Enter is '\r'. Without `wait`, 0 when no key is waiting.
// A waiting caller is told when 5, 2 and 1 minutes of his BBS time are left,
// and when it is used up the door ends here (PEWBR_MINUTE_MS=n makes a
// minute of it n milliseconds long, for tests).
char od_get_key(bool wait);
// Reads a line with echo: at most `max` characters, each within lo..hi,
// Backspace deletes, Enter ends. `buf` must hold max + 1 bytes.
void od_input_str(char* buf, int max, unsigned char lo, unsigned char hi);
// Sends a display file. Without an extension the variant that suits the
// caller's terminal is picked. Looks in the working directory first, then in
// the installed art directory. A file drawn in UTF-8 goes to a UTF-8 caller
// as it is (and as CP437 to the others). Returns false when no file was found.
bool od_send_file(const char* name);
// Shows what is pending, then pauses (skipped when PEWBR_FAST=1). A hang-up
// ends the door at once, as at a key wait.
void od_sleep(int ms);
// Calls od_before_exit, restores the terminal (colours included) and ends the
// program.
[[noreturn]] void od_exit(int errorlevel, bool hangup);
// The door is not set up right: the caller gets `caller_line` (by default a
// plain line asking him to tell the sysop), standard error gets `details` for
// the sysop, and the program ends with status 1. A caller on a BBS line keeps
// the line a few seconds, or until he presses a key, to read it before the
// BBS redraws its screen. Lines end in CR LF on a raw terminal.
[[noreturn]] void od_setup_error(const std::string& details, const char* caller_line = nullptr);
