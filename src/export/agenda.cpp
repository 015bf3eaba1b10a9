#include "export/agenda.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "console/file_text.h"
#include "schedule/day_list.h"
#include "schedule/occurrence_days.h"
#include "schedule/today.h"

namespace doket {

namespace {

using namespace std::chrono;

struct AgendaDay {
  std::vector<std::string> notes;
  DayList list;
};

}  // namespace

bool print_agenda(ByteReader& reader, DayRange range, const ExportReport& report,
                  Console& console) {
  if (!check_export_header(reader, report)) return false;
  std::map<sys_days, AgendaDay> days;
  try {
    read_dated_items(reader, range, report, [&](const DatedItem& item) {
      AgendaDay& day = days[item.day];
      if (item.is_note) {
        day.notes.emplace_back(item.text);
      } else {
        day.list.add_entry(item.hour, item.minute, item.text);
      }
    });
    // Recurring entries follow the dated ones of each day, in file order.
    for (const RecurringEntry& entry : read_recurring_entries(reader, report)) {
      for (const sys_days day : occurrence_days(entry.rule, range)) {
        days[day].list.add_entry(entry.hour, entry.minute, entry.text);
      }
    }
  } catch (const FileError& fault) {
    report.fault(fault);
  }

  bool first = true;
  for (auto& [day, agenda] : days) {
    if (!first) console.write("\n");
    first = false;
    const Today today = make_today(year_month_day{day});
    console.write(std::string(today.weekday_name) + " " + iso_date(day) + "\n");
    for (const std::string& note : agenda.notes) {
      write_file_text(console, note);
      console.write("\n");
    }
    sort_day_list(agenda.list);
    print_day_entries(agenda.list, console);
  }
  return true;
}

}  // namespace doket
