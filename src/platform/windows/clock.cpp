/*
 * Gives today's date in the system's local time; tm counts years from 1900 and months from 0,
 * hence the offsets.
 */
#include "platform/clock.h"

#include <ctime>

namespace doket {

std::chrono::year_month_day local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  localtime_s(&fields, &now);
  return std::chrono::year{fields.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(fields.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(fields.tm_mday)};
}

}  // namespace doket
