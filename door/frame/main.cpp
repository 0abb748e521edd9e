// pewbr: the door. One caller, one visit, on one node; every node shares the
// data files in the working directory.

#include <cstdio>

#include "common/arguments.h"
#include "common/files.h"
#include "door/frame/command_line.h"
#include "door/store/data_files.h"
#include "door/store/presence.h"
#include "door/town/main_menu.h"
#include "kit/od.h"
#include "platform/shared_file.h"

namespace {

void save_file() { od_disp_str("\n\r\n\r"); }

void credits() {
  od_set_cursor(19, 27);
  od_disp_str("Pewbrawl v2.0, a game of the cloth");
  od_disp_str(" \n\r");
  od_set_cursor(20, 23);
  od_disp_str("Written for the callers of every BBS");
  od_disp_str(" \n\r");
  od_set_cursor(21, 25);
  od_disp_str("Played at your own spiritual risk");
  od_disp_str(" \n\r");
}

void notices() {
  od_set_attrib(11);
  for (int i = 0; i < 8; ++i) od_disp_str("\n\r");
  od_printf("%s\n\r", "This game is a satire. Any resemblance to real preachers is a miracle.");
  od_printf("%s\n\r\n\r", "Play fair, tithe often, and mind your righteousness.");
}

}  // namespace

int main(int argc, char** argv) {
  switch (wanted_info(argc, argv)) {
    case info_request::help:
      std::fputs(kUsage, stdout);
      return 0;
    case info_request::version:
      common::print_version("pewbr");
      return 0;
    case info_request::none:
      break;
  }
  od_early_init();
  od_control.od_prog_name = "Pewbrawl v2.0";
  if (read_command_line(argc, argv) == 0) {
    std::fputs("Invalid command line parameter.\n", stdout);
    std::fflush(stdout);
    if (wrong_arg != nullptr)
      common::name_wrong_argument("pewbr", "invalid argument", wrong_arg);
    od_exit(0, false);
  }
  if (node_on > 0) od_control.od_node = node_on;
  od_init();
  // Several nodes share the data files; their sharing modes and locks must
  // hold on them. A file that cannot be opened is reported by its own check.
  if (const auto probe = platform::probe_locks(common::kPlayerFile.name);
      probe.support == platform::LockSupport::broken)
    od_setup_error("file locks do not work for the game's data files: " + probe.cause,
                   "Share must be loaded to run this program under dos.\n\r");
  // From here to its end, the visit keeps pbreset from replacing the game;
  // a reset cut short is finished first, so the files checked are one game.
  store::mark_presence();
  store::check_data_files();
  store::open_journal();
  od_control.od_inactivity = 30000;

  od_send_file("pbintro");
  credits();
  od_disp_str("\n\r\n\r       Press any key...");
  od_get_key(true);
  od_clr_scr();
  notices();
  od_sleep(5000);
  od_set_attrib(10);
  od_disp_str("\n\r\n\r\n\r\n\rPress any key...");
  od_get_key(true);
  od_clr_scr();

  mainmenu();

  od_control.od_before_exit = save_file;
  od_exit(0, false);
}
