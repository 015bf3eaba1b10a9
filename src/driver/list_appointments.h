// The run from the header check to the end of the listing.
#pragma once

#include <chrono>

#include "appointment_file/byte_reader.h"
#include "appointment_file/dated_section.h"
#include "console/console.h"
#include "schedule/file_report.h"

namespace doket {

// Checks the header, prints the "Today is" line for `date`, today's notes
// and today's appointments, and the closing "\n\n", saying to `report`
// what it met. A damaged file still has what could be read listed, then a
// message. Returns whether the listing is whole: false for a file that is
// no appointment file, a damaged one, or a day list past its bound.
// OutputError passes through.
bool list_appointments(ByteReader& reader, std::chrono::year_month_day date, Console& console,
                       const FileReport& report);

}  // namespace doket
