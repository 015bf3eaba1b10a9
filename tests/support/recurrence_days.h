// The days an iCalendar recurrence stands for, worked out day by day from
// the rule's filters: a second reading of a Recurrence, independent of the
// month bits that describe_days matches with, for tests to check its
// descriptions against.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "export/recurrence.h"

namespace doket::testing {

// Whether the rule yields the day, the day checked against each filter.
inline bool rule_yields(const RecurrenceRule& rule, std::chrono::sys_days day) {
  using namespace std::chrono;
  const auto has = [](std::uint32_t bits, unsigned n) { return (bits >> n & 1U) != 0; };
  const auto any = [](const std::array<std::uint8_t, 7>& ordinals) {
    return std::any_of(ordinals.begin(), ordinals.end(), [](std::uint8_t n) { return n != 0; });
  };
  const bool by_month_day = rule.month_days != 0 || rule.month_days_from_end != 0;
  const bool by_day =
      rule.weekdays != 0 || any(rule.nth_weekdays) || any(rule.nth_weekdays_from_end);
  const year_month_day date{day};
  const auto d = static_cast<unsigned>(date.day());
  const auto length = static_cast<unsigned>((date.year() / date.month() / last).day());
  const unsigned from_end = length + 1 - d;
  const unsigned w = weekday{day}.c_encoding();
  if (rule.months != 0 && !has(rule.months, static_cast<unsigned>(date.month()))) return false;
  if (by_month_day && !(has(rule.month_days, d) || has(rule.month_days_from_end, from_end))) {
    return false;
  }
  return !by_day || has(rule.weekdays, w) || has(rule.nth_weekdays[w], (d - 1) / 7 + 1) ||
         has(rule.nth_weekdays_from_end[w], (from_end - 1) / 7 + 1);
}

// The days recurrence stands for, ascending: what a calendar reading it
// yields. Takes time in the number of days from start to until.
inline std::vector<std::chrono::sys_days> recurrence_days(const Recurrence& recurrence) {
  using std::chrono::sys_days;
  if (!recurrence.rule) {
    std::vector<sys_days> days{recurrence.start};
    days.insert(days.end(), recurrence.rdates.begin(), recurrence.rdates.end());
    return days;
  }
  // DTSTART is the first occurrence whether or not the rule yields it.
  std::vector<sys_days> days;
  auto exdate = recurrence.exdates.begin();
  for (sys_days day = recurrence.start; day <= recurrence.until; day += std::chrono::days{1}) {
    if (day != recurrence.start && !rule_yields(*recurrence.rule, day)) continue;
    while (exdate != recurrence.exdates.end() && *exdate < day) ++exdate;
    if (exdate == recurrence.exdates.end() || *exdate != day) days.push_back(day);
  }
  return days;
}

}  // namespace doket::testing
