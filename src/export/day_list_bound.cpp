/*
 * Decides which recurring entries still fit on a day, tracking just the days whose dated count
 * leaves too little room for 32767 more.
 */
#include "export/day_list_bound.h"

#include "schedule/day_list.h"

namespace doket {

using std::chrono::sys_days;

void DayListBound::end_of_dated_section() {
  constexpr std::size_t most_recurring = 32767;
  dated_.for_each([&](sys_days day, std::size_t count) {
    if (count + most_recurring > DayList::max_entries) crowded_.emplace(day, count);
  });
}

bool DayListBound::admits_on_crowded(sys_days day, std::uint64_t entry_offset) {
  const auto found = crowded_.find(day);
  if (found == crowded_.end()) return true;
  if (found->second == DayList::max_entries) {
    report_.day_list_full({day, entry_offset});
    ++found->second;  // told once
    return false;
  }
  // Already told, either by the step above or by admits_dated, whose count runs past the bound
  // because refused entries are counted too.
  if (found->second > DayList::max_entries) return false;
  ++found->second;
  return true;
}

void DayListBound::keep_recurring(std::vector<sys_days>& days, std::uint64_t entry_offset) {
  if (crowded_.empty()) return;
  std::erase_if(days, [&](sys_days day) { return !admits_recurring(day, entry_offset); });
}

}  // namespace doket
