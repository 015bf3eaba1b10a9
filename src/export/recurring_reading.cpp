#include "export/recurring_reading.h"

#include "export/item_checks.h"

namespace doket {

std::vector<RecurringEntry> read_recurring_entries(ByteReader& reader, const FileReport& report) {
  std::vector<RecurringEntry> entries;
  try {
    scan_recurring_section(
        reader,
        [&](const RecurringEntry& entry) {
          if (entry.text.empty()) return;
          if (!is_time_of_day(entry.hour, entry.minute)) {
            report.left_out({.kind = LeftOutKind::recurring_at_no_time,
                             .offset = entry.offset,
                             .text = entry.text,
                             .detail = "is at " + time_text(entry.hour, entry.minute) +
                                       ", which is no time of day"});
            return;
          }
          entries.push_back(entry);
        },
        whole_text);
  } catch (const FileError& fault) {
    report.fault(fault);
  }
  return entries;
}

}  // namespace doket
