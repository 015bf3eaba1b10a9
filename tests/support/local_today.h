// Today by the C library's own clock, independent of doket's code, for
// end-to-end tests that build their files for the day they run.
#pragma once

#include <chrono>
#include <string>

namespace doket::testing {

struct LocalToday {
  std::chrono::year_month_day date;
  std::string line;  // the "Today is" line as doket must print it
};

LocalToday local_today();

}  // namespace doket::testing
