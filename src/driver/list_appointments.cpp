#include "driver/list_appointments.h"

#include <string>

#include "appointment_file/file_error.h"
#include "appointment_file/header.h"
#include "schedule/day_list.h"
#include "schedule/today.h"
#include "schedule/todays_scans.h"

namespace doket {

bool list_appointments(ByteReader& reader, std::chrono::year_month_day date, Console& console,
                       const FileReport& report) {
  try {
    check_header(reader);
  } catch (const FileError& rejection) {
    report.fault(rejection);
    console.write("\n NOT A PROPER APPOINTMENT FILE");
    return false;
  }

  const Today today = read_today(date, console);
  DayList list;
  bool damaged = false;
  const DamageReport note_damage = [&](const FileError& fault) {
    damaged = true;
    report.fault(fault);
  };
  try {
    scan_dated_section(reader, today, list, console, note_damage);
    scan_recurring_section(reader, today, list);
  } catch (const FileError& fault) {
    note_damage(fault);
  }
  // Appointments left out past the list's bound leave the listing as
  // incomplete as damage does; the scans went on to check the whole file.
  if (list.overflowed()) {
    damaged = true;
    report.day_list_full({std::chrono::sys_days{date}, list.filled_at()});
  }

  sort_day_list(list);
  print_day_list(list, console);
  if (damaged) console.write("\n DAMAGED APPOINTMENT FILE - SOME APPOINTMENTS MAY BE MISSING");
  console.write("\n\n");
  return !damaged;
}

}  // namespace doket
