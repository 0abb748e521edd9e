#pragma once
// The calendar day of the last maintenance run, kept in a small file of its
// own beside the data files, so that a second run on one day is refused
// unless the sysop insists.

#include <string>

namespace maint {

inline constexpr const char* kRunDayFile = "pbmaint.day";

// Today in local time, "YYYY-MM-DD".
std::string today();

// Tells the sysop on standard error that the file could not be used.
void cannot_keep_day(const char* what);

class run_day_file {
 public:
  // Opens the file, making it on the first run. A file that cannot be made
  // or written ends the run with status 1 before anything is changed.
  run_day_file();
  ~run_day_file();
  run_day_file(const run_day_file&) = delete;
  run_day_file& operator=(const run_day_file&) = delete;

  // True when the last run recorded `day`.
  bool ran_on(const std::string& day) const;
  // False when the date could not be written.
  bool record(const std::string& day);

 private:
  int fd_ = -1;
};

}  // namespace maint
