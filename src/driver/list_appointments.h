// The run from the header check to the end of the listing.
#pragma once

#include <chrono>

#include "appointment_file/byte_reader.h"
#include "appointment_file/dated_section.h"
#include "console/console.h"
#include "driver/exit_status.h"

namespace doket {

// Checks the header, prints the "Today is" line for `date`, today's notes
// and today's appointments, and the closing "\n\n". Every fault found in
// the file goes to `report`, in the order found: a header that is not an
// appointment file's, each record that is damaged inside, and the fault
// that ended the scans early. A damaged file still has what could be read
// listed, then a message. Returns the exit status; OutputError passes
// through.
ExitStatus list_appointments(ByteReader& reader, std::chrono::year_month_day date, Console& console,
                             const DamageReport& report);

}  // namespace doket
