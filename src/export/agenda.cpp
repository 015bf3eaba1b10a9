#include "export/agenda.h"

#include <array>
#include <bit>
#include <map>
#include <string>
#include <vector>

#include "console/file_text.h"
#include "export/dated_reading.h"
#include "export/export_header.h"
#include "export/recurring_reading.h"
#include "schedule/day_list.h"
#include "schedule/occurrence_days.h"
#include "schedule/today.h"

namespace doket {

namespace {

using namespace std::chrono;

// A day's dated items, gathered from the dated section; a list starts
// small, so that a range of many days costs what its items do.
struct AgendaDay {
  std::vector<std::string> notes;
  DayList list;
};

void print_day(sys_days day, AgendaDay& agenda, bool first, Console& console) {
  if (!first) console.write("\n");
  const Today today = make_today(year_month_day{day});
  console.write(std::string(today.weekday_name) + " " + iso_date(day) + "\n");
  for (const std::string& note : agenda.notes) {
    write_file_text(console, note);
    console.write("\n");
  }
  sort_day_list(agenda.list);
  print_day_entries(agenda.list, console);
}

}  // namespace

bool print_agenda(ByteReader& reader, DayRange range, const ExportReport& report,
                  Console& console) {
  if (!check_export_header(reader, report)) return false;
  // The dated section names its days in any order, so its items in the
  // range are gathered first; the recurring entries are worked out a month
  // at a time as the days are printed, so that memory follows the file, not
  // the range.
  std::map<sys_days, AgendaDay> dated;
  CrowdedDays crowded;
  std::vector<RecurringEntry> entries;
  try {
    crowded = read_dated_items(reader, range, report, [&](const DatedItem& item) {
                AgendaDay& day = dated[item.day];
                if (item.is_note) {
                  day.notes.emplace_back(item.text);
                } else {
                  day.list.add_entry(item.hour, item.minute, item.text, item.offset);
                }
              }).crowded;
    entries = read_recurring_entries(reader, report);
  } catch (const FileError& fault) {
    report.fault(fault);
  }

  std::vector<RuleMonths> rules;
  rules.reserve(entries.size());
  for (const RecurringEntry& entry : entries) rules.emplace_back(entry.rule);
  // The recurring entries of each day of the month (by its day, from 1), in
  // file order.
  std::array<std::vector<std::size_t>, 32> recurring_on{};
  bool first = true;
  for (MonthShape month = MonthShape::holding(range.first); month.start <= range.last;
       month = month.next()) {
    for (std::vector<std::size_t>& on_day : recurring_on) on_day.clear();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      for (std::uint32_t days_left = rules[i].days_of(month); days_left != 0;
           days_left &= days_left - 1) {
        recurring_on.at(static_cast<std::size_t>(std::countr_zero(days_left))).push_back(i);
      }
    }
    for (unsigned d = 1; d <= month.length; ++d) {
      const sys_days day = month.start + days{d - 1};
      if (day < range.first || day > range.last) continue;
      const auto found = dated.find(day);
      if (found == dated.end() && recurring_on.at(d).empty()) continue;
      AgendaDay agenda;
      if (found != dated.end()) {
        agenda = std::move(found->second);
        dated.erase(found);
      }
      // Recurring entries follow the dated ones of each day, in file order,
      // as long as the day's list has room.
      for (const std::size_t i : recurring_on.at(d)) {
        if (!agenda.list.add_entry(entries[i].hour, entries[i].minute, entries[i].text,
                                   entries[i].offset)) {
          break;
        }
      }
      // A day whose dated entries alone passed the bound was reported as
      // they were read.
      const auto crowd = crowded.find(day);
      const bool reported = crowd != crowded.end() && crowd->second > DayList::max_entries;
      if (agenda.list.overflowed() && !reported) {
        report.day_list_full({day, agenda.list.filled_at()});
      }
      print_day(day, agenda, first, console);
      first = false;
    }
  }
  return true;
}

}  // namespace doket
