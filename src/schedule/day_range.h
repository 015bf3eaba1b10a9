// A run of days.
#pragma once

#include <chrono>

namespace doket {

// The first and last day of an export, both included.
struct DayRange {
  std::chrono::sys_days first;
  std::chrono::sys_days last;
};

// The days an appointment file can name: its year byte counts from 1900.
inline constexpr DayRange file_days{std::chrono::sys_days{std::chrono::year{1900} / 1 / 1},
                                    std::chrono::sys_days{std::chrono::year{2155} / 12 / 31}};

}  // namespace doket
