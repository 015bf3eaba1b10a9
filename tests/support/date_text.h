// A day as YYYY-MM-DD, the form doket-export's dates take, and as
// YYYYMMDD, an iCalendar DATE value, written here independently of the
// program's own formatters.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace doket::testing {

inline std::string date_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

inline std::string date_value(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace doket::testing
