// What an export reads of the recurring section.
#pragma once

#include <vector>

#include "appointment_file/byte_reader.h"
#include "appointment_file/recurring_section.h"
#include "schedule/file_report.h"

namespace doket {

// After read_dated_items: the recurring entries that can show, texts whole,
// in file order, each with its place in the section. When the section ends early, the fault is
// reported and the entries read before it are returned, as doket lists them.
std::vector<RecurringEntry> read_recurring_entries(ByteReader& reader, const FileReport& report);

}  // namespace doket
