// Today's date from the system's clock, in local time. Implemented once, in
// clock.cpp: only the C library's name for the conversion differs.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>

namespace doket {

// Today's date in the platform's local time; nullopt when the system cannot
// convert its clock to a local date, or the date lies outside the years
// 1900 to 9999 that the program can name.
std::optional<std::chrono::year_month_day> local_date();

// The local date at `now`, as local_date() gives it for the clock.
std::optional<std::chrono::year_month_day> local_date_at(std::time_t now);

}  // namespace doket
