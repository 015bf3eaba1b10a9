// The run from the header check to the end of the listing.
#pragma once

#include <chrono>
#include <functional>

#include "appointment_file/byte_reader.h"
#include "appointment_file/dated_section.h"
#include "console/console.h"
#include "schedule/day_list.h"

namespace doket {

// Where a listing says what it met.
struct ListingReport {
  // Each fault of the file, in the order found: a header that is not an
  // appointment file's, each record that is damaged inside, and the fault
  // that ended the scans early.
  DamageReport damage;
  // Today's list filled: appointments were left out of a sound file.
  std::function<void(const DayListFull&)> day_list_full;
};

// Checks the header, prints the "Today is" line for `date`, today's notes
// and today's appointments, and the closing "\n\n", saying to `report`
// what it met. A damaged file still has what could be read listed, then a
// message. Returns whether the listing is whole: false for a file that is
// no appointment file, a damaged one, or a day list past its bound.
// OutputError passes through.
bool list_appointments(ByteReader& reader, std::chrono::year_month_day date, Console& console,
                       const ListingReport& report);

}  // namespace doket
