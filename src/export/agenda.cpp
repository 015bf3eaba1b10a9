#include "export/agenda.h"

#include <array>
#include <bit>
#include <utility>

#include "console/file_text.h"
#include "schedule/rule_days.h"
#include "schedule/today.h"
#include "schedule/year_calendar.h"

namespace doket {

using namespace std::chrono;

void AgendaDays::dated(const DatedItem& item) {
  Day& day = dated_[item.day];
  if (item.is_note) {
    day.notes.emplace_back(item.text);
  } else {
    day.list.add_entry(item.hour, item.minute, item.text, item.offset);
  }
}

void AgendaDays::recurring(const RecurringEntry& entry, DayRange /*range*/,
                           DayListBound& /*bound*/) {
  entries_.push_back(entry);
}

void AgendaDays::end(DayListBound& bound) {
  std::vector<RuleDays> rules;
  rules.reserve(entries_.size());
  for (const RecurringEntry& entry : entries_) rules.emplace_back(entry.rule);
  // The recurring entries of each day of the month (by its day, from 1), in
  // file order.
  std::array<std::vector<std::size_t>, 32> recurring_on{};
  for_each_month(range_, [&](year of_year, const MonthOfYear& month, sys_days month_start) {
    for (std::vector<std::size_t>& on_day : recurring_on) on_day.clear();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      for (std::uint32_t days_left = rules[i].month_days(of_year, month).all; days_left != 0;
           days_left &= days_left - 1) {
        recurring_on.at(static_cast<std::size_t>(std::countr_zero(days_left))).push_back(i);
      }
    }
    for (unsigned d = 1; d <= month.length; ++d) {
      const sys_days day = month_start + days{d - 1};
      if (day < range_.first || day > range_.last) continue;
      const auto found = dated_.find(day);
      if (found == dated_.end() && recurring_on.at(d).empty() && !every_day_) continue;
      Day items;
      if (found != dated_.end()) {
        items = std::move(found->second);
        dated_.erase(found);
      }
      // Recurring entries follow the dated ones of each day, in file order,
      // as long as the day's list has room.
      for (const std::size_t i : recurring_on.at(d)) {
        const RecurringEntry& entry = entries_[i];
        if (!bound.admits_recurring(day, entry.offset)) continue;
        items.list.add_entry(entry.hour, entry.minute, entry.text, entry.offset);
      }
      sort_day_list(items.list);
      writer_.day(day, items.notes, items.list);
    }
  });
}

namespace {

// The text agenda: each day's block, an empty line between two.
class AgendaPrinter final : public AgendaDayWriter {
 public:
  explicit AgendaPrinter(Console& console) : console_(console) {}

  void day(sys_days day, const std::vector<std::string>& notes, const DayList& entries) override {
    if (!first_day_) console_.write("\n");
    first_day_ = false;
    const Today today = make_today(year_month_day{day});
    console_.write(std::string(today.weekday_name) + " " + iso_date(day) + "\n");
    for (const std::string& note : notes) {
      write_file_text(console_, note);
      console_.write("\n");
    }
    print_day_entries(entries, console_);
  }

 private:
  Console& console_;
  bool first_day_ = true;
};

}  // namespace

bool print_agenda(ByteReader& reader, DayRange range, const FileReport& report, Console& console) {
  AgendaPrinter printer(console);
  AgendaDays days(range, printer);
  return read_range(reader, {.range = range}, report, days);
}

}  // namespace doket
