/*
 * Rereads and rewrites the single day-tracking record. reset_days_away opens it exclusively,
 * decodes it into the global daze, zeroes the caller's counter and writes the whole record back,
 * all within the same open.
 */
#include "door/store/day_file.h"

#include "door/store/data_files.h"

common::lastonxxx daze;

namespace {
using common::kDayFile;
using common::kLastonSize;
using platform::Access;
using platform::Sharing;

common::lastonxxx read_record(platform::SharedFile& f) {
  std::array<uint8_t, kLastonSize> bytes{};
  store::read_exact(f, kDayFile, 0, bytes);
  return common::decode_laston(bytes);
}
}  // namespace

int reset_days_away(int pn) {
  auto f = store::open_data(kDayFile, Access::read_write, Sharing::deny_read_write,
                            store::kWaitForever);
  daze = read_record(f);
  const int away = daze.days_since[pn];
  daze.days_since[pn] = 0;
  store::write_exact(f, kDayFile, 0, common::encode_laston(daze));
  return away;
}
