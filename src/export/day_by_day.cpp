/*
 * Gathers dated items by day and recurring entries in file order, then in end walks the range
 * month by month and merges the two. Each day's list is filled with dated entries first, then with
 * the recurring ones the bound admits, then sorted and handed to the format's day. Nothing reaches
 * the format before end.
 */
#include "export/day_by_day.h"

#include <array>
#include <bit>
#include <utility>

#include "schedule/rule_days.h"

namespace doket {

using namespace std::chrono;

void DayByDay::dated(const DatedItem& item) {
  DayItems& day = dated_[item.day];
  if (item.is_note) {
    day.notes.emplace_back(item.text);
  } else {
    day.list.add_entry(item.hour, item.minute, item.text, item.offset);
  }
}

void DayByDay::recurring(const RecurringEntry& entry, DayRange /*range*/, DayListBound& /*bound*/) {
  // The bound is not asked here but in end, day by day, once the entry's days are known.
  entries_.push_back(entry);
}

void DayByDay::end(DayListBound& bound) {
  std::vector<RuleDays> rules;
  rules.reserve(entries_.size());
  for (const RecurringEntry& entry : entries_) rules.emplace_back(entry.rule);
  // The recurring entries of each day of the month (by its day, from 1), in
  // file order.
  std::array<std::vector<std::size_t>, 32> recurring_on{};
  for_each_month(range_, [&](year of_year, const MonthOfYear& month, sys_days month_start) {
    month_begins(of_year, month, month_start);
    for (std::vector<std::size_t>& on_day : recurring_on) on_day.clear();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      // Each step takes the lowest set bit as a day and clears it: 18 (bits 1 and 4) gives day 1,
      // then 18 & 17 = 16 gives day 4, then 0 ends the loop.
      for (std::uint32_t days_left = rules[i].month_days(of_year, month).all; days_left != 0;
           days_left &= days_left - 1) {
        recurring_on.at(static_cast<std::size_t>(std::countr_zero(days_left))).push_back(i);
      }
    }
    for (unsigned d = 1; d <= month.length; ++d) {
      const sys_days this_day = month_start + days{d - 1};
      // The first and last months may reach beyond the range.
      if (this_day < range_.first || this_day > range_.last) continue;
      const auto found = dated_.find(this_day);
      if (found == dated_.end() && recurring_on.at(d).empty() && !every_day_) continue;
      DayItems items;
      if (found != dated_.end()) {
        // Moved out and erased, so a day's items are released once it is handed on.
        items = std::move(found->second);
        dated_.erase(found);
      }
      // Recurring entries follow the dated ones of each day, in file order,
      // as long as the day's list has room.
      for (const std::size_t i : recurring_on.at(d)) {
        const RecurringEntry& entry = entries_[i];
        if (!bound.admits_recurring(this_day, entry.offset)) continue;
        items.list.add_entry(entry.hour, entry.minute, entry.text, entry.offset);
      }
      sort_day_list(items.list);
      day(this_day, items);
    }
    month_ends();
  });
}

}  // namespace doket
