// The fourteen calendars a year can have, month by month. A year's calendar
// is the weekday of its 1 January and whether it is leap; years of one
// calendar have the same months on the same weekdays.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace doket {

constexpr std::size_t calendars = 14;

// The calendar's number: the weekday of 1 January (0 = Sunday) times two,
// plus one for a leap year.
constexpr unsigned calendar_of(std::chrono::year y) {
  const std::chrono::weekday new_year{std::chrono::sys_days{y / std::chrono::January / 1}};
  return new_year.c_encoding() * 2 + (y.is_leap() ? 1 : 0);
}

// A month's days as bits, bit d for day d: bits 1 to d.
constexpr std::uint32_t days_through(unsigned d) {
  return static_cast<std::uint32_t>((std::uint64_t{1} << (d + 1)) - 2);
}

struct MonthOfYear {
  unsigned first_day = 0;      // days from 1 January to its 1st
  unsigned length = 0;         // 28 to 31
  unsigned first_weekday = 0;  // of its 1st, 0 = Sunday
  unsigned last_weekday = 0;   // of its last day
};

// By calendar, then month (0 for January).
constexpr std::array<std::array<MonthOfYear, 12>, calendars> months_of_calendar = [] {
  constexpr std::array<unsigned, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::array<std::array<MonthOfYear, 12>, calendars> table{};
  for (std::size_t calendar = 0; calendar < calendars; ++calendar) {
    const auto new_year = static_cast<unsigned>(calendar / 2);
    unsigned first_day = 0;
    for (unsigned m = 0; m < 12; ++m) {
      const unsigned length = lengths[m] + (m == 1 && calendar % 2 == 1 ? 1 : 0);
      table[calendar][m] = {.first_day = first_day,
                            .length = length,
                            .first_weekday = (new_year + first_day) % 7,
                            .last_weekday = (new_year + first_day + length - 1) % 7};
      first_day += length;
    }
  }
  return table;
}();

}  // namespace doket
