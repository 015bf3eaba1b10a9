// The system clock, read as a local calendar date.
#pragma once

#include <chrono>

namespace doket {

// Today's date in the platform's local time.
std::chrono::year_month_day local_date();

}  // namespace doket
