/*
 * Prints an agenda day by day: print_agenda hands a printer to read_range, and each day's heading,
 * notes and appointments go to the same console.
 */
#include "export/agenda.h"

#include <string>

#include "console/file_text.h"
#include "schedule/today.h"

namespace doket {

using namespace std::chrono;

void AgendaPrinter::day(sys_days date, const DayItems& items) {
  // The empty line goes before a day, not after, so none trails the last one.
  if (!first_day_) console_.write("\n");
  first_day_ = false;
  const Today today = make_today(year_month_day{date});
  console_.write(std::string(today.weekday_name) + " " + iso_date(date) + "\n");
  for (const std::string& note : items.notes) {
    write_file_text(console_, note);
    console_.write("\n");
  }
  print_day_entries(items.list, console_);
}

bool print_agenda(ByteReader& reader, DayRange range, const FileReport& report, Console& console) {
  AgendaPrinter printer(range, console);
  return read_range(reader, {.range = range}, report, printer);
}

}  // namespace doket
