// The run from the header check to the end of the listing.
#pragma once

#include <chrono>

#include "appointment_file/byte_reader.h"
#include "driver/exit_status.h"
#include "console/console.h"

namespace doket {

// Checks the header, prints the "Today is" line for `date`,
// today's notes and today's appointments, and the closing "\n\n".
// A damaged file still has what was picked before the damage listed, then
// a message. Returns the exit status; OutputError passes through.
ExitStatus list_appointments(ByteReader& reader, std::chrono::year_month_day date,
                             Console& console);

}  // namespace doket
