// The clock, read through the C library on every system; only the name of
// the thread-safe local-time conversion differs.
#include <ctime>

#include "platform/clock.h"

namespace doket {

std::optional<std::chrono::year_month_day> local_date() {
  return local_date_at(std::time(nullptr));
}

std::optional<std::chrono::year_month_day> local_date_at(std::time_t now) {
  std::tm fields{};
#ifdef _WIN32
  const bool converted = localtime_s(&fields, &now) == 0;
#else
  const bool converted = ::localtime_r(&now, &fields) != nullptr;
#endif
  if (now == static_cast<std::time_t>(-1) || !converted) return std::nullopt;
  // tm_year counts from 1900; years past 9999 have no four-digit name.
  if (fields.tm_year < 0 || fields.tm_year > 9999 - 1900) return std::nullopt;
  return std::chrono::year{fields.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(fields.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(fields.tm_mday)};
}

}  // namespace doket
