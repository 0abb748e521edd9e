#pragma once
// The calendar day of the last maintenance run, "YYYY-MM-DD\n", kept in a
// small file of its own beside the data files. A run goes ahead only on a day later than the
// recorded one, unless the sysop insists.

#include <string>

namespace maint {

inline constexpr const char* kRunDayFile = "pbmaint.day";

// Today in local time, "YYYY-MM-DD". PEWBR_TODAY=YYYY-MM-DD in the
// environment sets it instead (a test setting, like PEWBR_SEED).
std::string today();

class run_day_file {
 public:
  // Opens the file, making it on the first run, and makes sure the date can
  // be written into it: a file that cannot be made, is not a regular file or
  // finds no room ends the run with status 1 before anything is changed.
  run_day_file();
  ~run_day_file();
  run_day_file(const run_day_file&) = delete;
  run_day_file& operator=(const run_day_file&) = delete;

  // The recorded day, "YYYY-MM-DD"; empty when none is recorded or the file
  // holds anything but one such line. The day's change writes the new date
  // (the journal, by the file's name).
  std::string recorded() const;

 private:
  int fd_ = -1;
};

}  // namespace maint
