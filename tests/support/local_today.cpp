/*
 * Reads the clock once and builds both the date and the printed line from the same local time
 * fields, so the two name the same day even if midnight passes during the call.
 */
#include "local_today.h"

#include <ctime>

namespace doket::testing {

LocalToday local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
#ifdef _WIN32
  localtime_s(&fields, &now);
#else
  localtime_r(&now, &fields);
#endif
  char weekday[16];
  std::strftime(weekday, sizeof weekday, "%A", &fields);
  return {std::chrono::year{fields.tm_year + 1900} /
              std::chrono::month{static_cast<unsigned>(fields.tm_mon + 1)} /
              std::chrono::day{static_cast<unsigned>(fields.tm_mday)},
          "\n\nToday is " + std::string(weekday) + " " + std::to_string(fields.tm_mon + 1) + "/" +
              std::to_string(fields.tm_mday) + "/" + std::to_string(fields.tm_year)};
}

}  // namespace doket::testing
