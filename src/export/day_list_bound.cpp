#include "export/day_list_bound.h"

#include "schedule/day_list.h"

namespace doket {

using std::chrono::sys_days;

void keep_within_day_lists(std::vector<sys_days>& days, CrowdedDays& crowded,
                           std::uint64_t entry_offset, const ExportReport& report) {
  if (crowded.empty()) return;
  std::erase_if(days, [&](sys_days day) {
    const auto found = crowded.find(day);
    if (found == crowded.end()) return false;
    if (found->second == DayList::max_entries) {
      report.day_list_full({day, entry_offset});
      ++found->second;  // reported once
      return true;
    }
    if (found->second > DayList::max_entries) return true;
    ++found->second;
    return false;
  });
}

}  // namespace doket
