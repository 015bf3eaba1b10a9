// The days on which a recurring entry's rule holds.
#pragma once

#include <chrono>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "schedule/day_range.h"

namespace doket {

// The days of `range` on which doket lists an entry with this rule, in
// order.
std::vector<std::chrono::sys_days> occurrence_days(const RecurringRule& rule, DayRange range);

}  // namespace doket
