// Today's date in the byte form the appointment file uses.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace doket {

struct Today {
  int weekday = 0;  // 0 = Sunday to 6 = Saturday
  std::string_view weekday_name;
  // The date bytes that the scans compare with the file's.
  std::int8_t month = 0;  // 1 to 12
  std::int8_t day = 0;    // 1 to 31
  std::int8_t year = 0;   // years since 1900, cut to 8 bits (100 for 2000)
  // Years since 1900 in full, for display: the 8-bit year turns negative in
  // 2028.
  int years_since_1900 = 0;
};

Today make_today(std::chrono::year_month_day date);

// The date as the programs' messages and the agenda write it: "2026-12-22".
std::string iso_date(std::chrono::sys_days day);

// Fills Today from the date the clock gave and prints the "Today is" line,
// which ends without a line feed.
Today read_today(std::chrono::year_month_day date, Console& console);

}  // namespace doket
