// The run from the header check to the end of the listing.
#pragma once

#include <chrono>

#include "appointment_file/byte_reader.h"
#include "driver/exit_status.h"
#include "console/console.h"

namespace doket {

// What a listing leaves for standard error; the driver, which knows the
// path, words it.
struct ListingDiagnostics {
  // Today held more appointments than DayList::max_entries; those past it
  // were left out, and the listing ends as for a damaged file.
  bool day_list_overflowed = false;
};

// Checks the header, prints the "Today is" line for `date`,
// today's notes and today's appointments, and the closing "\n\n".
// A damaged file still has what was picked before the damage listed, then
// a message. Returns the exit status; OutputError passes through. Fills
// `diagnostics` when given.
ExitStatus list_appointments(ByteReader& reader, std::chrono::year_month_day date,
                             Console& console, ListingDiagnostics* diagnostics = nullptr);

}  // namespace doket
