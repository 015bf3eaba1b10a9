/*
 * Turns a calendar date into the `Today` that the scans compare with file records, prints it for
 * the user, and formats days as ISO text. `read_today` gets its values from `make_today`, so what
 * is printed and what is matched come from one conversion.
 */
#include "schedule/today.h"

#include <array>
#include <cstdio>
#include <string>

#include "appointment_file/date_bytes.h"

namespace doket {

namespace {

constexpr std::array<std::string_view, 7> weekday_names = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};

}  // namespace

Today make_today(std::chrono::year_month_day date) {
  const std::chrono::weekday weekday{std::chrono::sys_days{date}};
  Today today;
  today.weekday = static_cast<int>(weekday.c_encoding());
  // `c_encoding` counts from 0 for Sunday, so the table must start with Sunday.
  today.weekday_name = weekday_names.at(weekday.c_encoding());
  today.month = static_cast<std::int8_t>(static_cast<unsigned>(date.month()));
  today.day = static_cast<std::int8_t>(static_cast<unsigned>(date.day()));
  today.years_since_1900 = static_cast<int>(date.year()) - 1900;
  // The low eight bits are kept: 2028 gives 128, stored as -128.
  today.year = static_cast<std::int8_t>(static_cast<std::uint8_t>(today.years_since_1900 & 0xFF));
  return today;
}

Today read_today(std::chrono::year_month_day date, Console& console) {
  const Today today = make_today(date);
  std::array<char, 64> line{};
  // The name is a view, so its length is passed along; 2026 prints as 126.
  std::snprintf(line.data(), line.size(), "\n\nToday is %.*s %d/%d/%d",
                static_cast<int>(today.weekday_name.size()), today.weekday_name.data(), today.month,
                today.day, today.years_since_1900);
  console.write(line.data());
  return today;
}

std::string iso_date(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return format_iso_date(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                         static_cast<unsigned>(date.day()));
}

}  // namespace doket
