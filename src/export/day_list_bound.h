// doket's bound on one day's list (DayList::max_entries) as an export
// applies it: to the dated entries of a day first, then to the recurring
// ones in file order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "export/export_report.h"

namespace doket {

// Days whose dated entries come so near doket's bound on one day's list
// (DayList::max_entries) that recurring entries could pass it, with the
// number of entries each holds so far.
using CrowdedDays = std::map<std::chrono::sys_days, std::size_t>;

// Leaves out the days on which the recurring entry at entry_offset would
// pass doket's bound on one day's list, counting it on the others; reports
// each day it leaves out, at entry_offset.
void keep_within_day_lists(std::vector<std::chrono::sys_days>& days, CrowdedDays& crowded,
                           std::uint64_t entry_offset, const ExportReport& report);

}  // namespace doket
