// A run of days.
#pragma once

#include <chrono>

namespace doket {

// The first and last day of an export, both included.
struct DayRange {
  std::chrono::sys_days first;
  std::chrono::sys_days last;
};

}  // namespace doket
