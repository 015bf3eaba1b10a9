// The fourteen calendars a year can have, month by month, and a set of days
// held as a year of month masks. A year's calendar is the weekday of its
// 1 January and whether it is leap; years of one calendar have the same
// months on the same weekdays.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "schedule/day_range.h"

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

// A month as the rules and the recurrences see it, within its year.
struct MonthOfYear {
  unsigned number = 0;         // 1 to 12
  unsigned first_day = 0;      // days from 1 January to its 1st
  unsigned length = 0;         // 28 to 31
  unsigned first_weekday = 0;  // of its 1st, 0 = Sunday
  unsigned last_weekday = 0;   // of its last day
};

// Months of one shape, the same first weekday and length, have each weekday
// on the same days: whatever follows from a day and its weekday is the same
// in all of them. There are 28 shapes, numbered from 0.
constexpr std::size_t month_shapes = std::size_t{7} * 4;
constexpr std::size_t shape_of(const MonthOfYear& month) {
  return month.first_weekday * 4 + (month.length - 28);
}

// By calendar, then month (0 for January).
constexpr std::array<std::array<MonthOfYear, 12>, calendars> months_of_calendar = [] {
  constexpr std::array<unsigned, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::array<std::array<MonthOfYear, 12>, calendars> table{};
  for (std::size_t calendar = 0; calendar < calendars; ++calendar) {
    const auto new_year = static_cast<unsigned>(calendar / 2);
    unsigned first_day = 0;
    for (unsigned m = 0; m < 12; ++m) {
      const unsigned length = lengths[m] + (m == 1 && calendar % 2 == 1 ? 1 : 0);
      table[calendar][m] = {.number = m + 1,
                            .first_day = first_day,
                            .length = length,
                            .first_weekday = (new_year + first_day) % 7,
                            .last_weekday = (new_year + first_day + length - 1) % 7};
      first_day += length;
    }
  }
  return table;
}();

// Calls each(month, first) for the twelve months of year y in order, first
// being the month's 1st: one calendar conversion for the year, as
// conversions month by month would cost more than most work on a month.
template <class Each>
void for_each_month(std::chrono::year y, const Each& each) {
  const std::chrono::sys_days new_year{y / std::chrono::January / 1};
  for (const MonthOfYear& month : months_of_calendar[calendar_of(y)]) {
    each(month, new_year + std::chrono::days{month.first_day});
  }
}

// Calls each(y, month, first) for every month that has a day of the range,
// in order: for_each_month over the range's years.
template <class Each>
void for_each_month(DayRange range, const Each& each) {
  using namespace std::chrono;
  const year last = year_month_day{range.last}.year();
  for (year y = year_month_day{range.first}.year(); y <= last; ++y) {
    for_each_month(y, [&](const MonthOfYear& month, sys_days first) {
      if (first + days{month.length} > range.first && first <= range.last) each(y, month, first);
    });
  }
}

// One year of a set of days: bit d of months[m - 1] says whether day d of
// month m is one of them. Years of the same kind have the same months and
// the same calendar (the weekday of 1 January, and leap or not); kinds are
// small numbers.
struct YearOfDays {
  std::chrono::year year;
  std::size_t kind = 0;
  const std::array<std::uint32_t, 12>* months = nullptr;
};

}  // namespace doket
