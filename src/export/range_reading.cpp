/*
 * Passes over the file once, dated items before recurring entries, because the earliest year found
 * among the former can decide where the latter's days begin.
 */
#include "export/range_reading.h"

#include <algorithm>
#include <vector>

#include "export/export_header.h"
#include "export/export_options.h"
#include "export/recurring_reading.h"

namespace doket {

using namespace std::chrono;

bool read_range(ByteReader& reader, const RangeRequest& request, const FileReport& report,
                RangeVisitor& visitor) {
  if (!check_export_header(reader, report)) return false;
  visitor.begin();
  // Declared outside the try block because end() still needs it after a FileError.
  DayListBound bound(report);
  try {
    DayRange range = request.range;
    if (request.year_if_none_named) range.first = file_days.first;
    const std::optional<year> earliest = read_dated_items(reader, range, bound, report, visitor);
    if (request.year_if_none_named) {
      // No dated item is before the earliest year: only the recurring
      // entries' days change.
      const year first = std::min(earliest.value_or(*request.year_if_none_named),
                                  year_month_day{range.last}.year());
      // With 2024 as the fallback, no year named and range.last in 2022, first is 2022, so the
      // range never begins after its last day.
      range.first = sys_days{first / January / 1};
    }
    for (const RecurringEntry& entry : read_recurring_entries(reader, report)) {
      visitor.recurring(entry, range, bound);
    }
  } catch (const FileError& fault) {
    report.fault(fault);
  }
  visitor.end(bound);
  return true;
}

}  // namespace doket
