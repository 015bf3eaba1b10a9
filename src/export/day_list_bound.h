// doket's bound on one day's list (DayList::max_entries) as an export
// applies it: to the dated entries of a day first, in file order, then to
// the recurring ones, in the order a format asks for them. A day is told
// once, at the first entry it leaves out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "export/day_counters.h"
#include "schedule/day_list.h"
#include "schedule/file_report.h"

namespace doket {

class DayListBound {
 public:
  explicit DayListBound(const FileReport& report) : report_(report) {}
  DayListBound(const DayListBound&) = delete;
  DayListBound& operator=(const DayListBound&) = delete;

  // The counter of a record's day, found once for its entries.
  using Slot = DayCounters<std::size_t>::Slot;
  Slot slot(std::chrono::year_month_day date, std::chrono::sys_days day) {
    return dated_.slot(date, day);
  }

  // Whether the dated entry at entry_offset goes on the slot's day, counting
  // it there.
  bool admits_dated(Slot slot, std::uint64_t entry_offset) {
    const std::size_t entries = dated_.increment(slot);
    if (entries <= max_entries_) return true;
    if (entries == max_entries_ + 1) report_.day_list_full({slot.day, entry_offset});
    return false;
  }

  // After the dated section: notes the days on which recurring entries, up
  // to 32767 of them, could pass the bound.
  void end_of_dated_section();

  // Whether any day can pass the bound with recurring entries: when not,
  // every recurring entry keeps all its days.
  [[nodiscard]] bool any_crowded() const { return !crowded_.empty(); }

  // Whether the recurring entry at entry_offset goes on `day`, counting it
  // there.
  bool admits_recurring(std::chrono::sys_days day, std::uint64_t entry_offset) {
    return crowded_.empty() || admits_on_crowded(day, entry_offset);
  }

  // Leaves out of `days` those the recurring entry at entry_offset may not
  // go on, counting it on the others.
  void keep_recurring(std::vector<std::chrono::sys_days>& days, std::uint64_t entry_offset);

 private:
  bool admits_on_crowded(std::chrono::sys_days day, std::uint64_t entry_offset);

  static constexpr std::size_t max_entries_ = DayList::max_entries;
  const FileReport& report_;
  DayCounters<std::size_t> dated_;
  // Days that recurring entries could fill, with the entries each holds so
  // far: past the bound once it has been told.
  std::map<std::chrono::sys_days, std::size_t> crowded_;
};

}  // namespace doket
