// The run from the header check to the end of the listing.
#pragma once

#include <chrono>
#include <functional>

#include "appointment_file/byte_reader.h"
#include "driver/exit_status.h"
#include "platform/console.h"

namespace doket {

// Checks the header, reads the date from `clock`, prints the "Today is"
// line, today's notes and today's appointments, and the closing "\n\n".
// A damaged file still has what was picked before the damage listed, then
// a message. Returns the exit status; OutputError passes through.
ExitStatus list_appointments(ByteReader& reader, Console& console,
                             const std::function<std::chrono::year_month_day()>& clock);

}  // namespace doket
