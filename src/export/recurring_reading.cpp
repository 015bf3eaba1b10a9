/*
 * Scans the recurring section into a vector, passing over entries with empty text; a FileError is
 * caught here, so what was gathered before it survives.
 */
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
          entries.push_back(entry);
        },
        whole_text);
  } catch (const FileError& fault) {
    report.fault(fault);
  }
  return entries;
}

}  // namespace doket
