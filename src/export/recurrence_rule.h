// A recurrence rule as the export writes one: RFC 5545's BYMONTH, BYMONTHDAY
// and BYDAY filters, always with INTERVAL=1.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace doket {

// A rule yields a day when the day passes every filter that is not empty:
// its month is in months; its day of the month is in month_days or counted
// from the month's end in month_days_from_end; its weekday is in weekdays or
// it is the n-th (n-th last) such weekday of its month for an n in
// nth_weekdays (nth_weekdays_from_end). With every filter empty it yields
// every day. Weekdays count from 0 = Sunday.
struct RecurrenceRule {
  std::uint16_t months = 0;               // BYMONTH: bit m for month m, 1 to 12
  std::uint32_t month_days = 0;           // BYMONTHDAY=d: bit d, 1 to 31
  std::uint32_t month_days_from_end = 0;  // BYMONTHDAY=-d: bit d, 1 to 31
  std::uint8_t weekdays = 0;              // BYDAY=MO: bit w
  // BYDAY=2TU: bit n, 1 to 5, of element w. describe_days gives these
  // alone, never with month days or weekdays.
  std::array<std::uint8_t, 7> nth_weekdays{};
  std::array<std::uint8_t, 7> nth_weekdays_from_end{};  // BYDAY=-1FR

  friend bool operator==(const RecurrenceRule&, const RecurrenceRule&) = default;
};

// Whether the rule names n-th or n-th last weekdays (BYDAY=2TU, -1FR).
inline bool has_ordinals(const RecurrenceRule& rule) {
  const auto any = [](const std::array<std::uint8_t, 7>& ordinals) {
    return std::any_of(ordinals.begin(), ordinals.end(), [](std::uint8_t n) { return n != 0; });
  };
  return any(rule.nth_weekdays) || any(rule.nth_weekdays_from_end);
}

// Whether the rule has a BYDAY filter.
inline bool has_by_day(const RecurrenceRule& rule) {
  return rule.weekdays != 0 || has_ordinals(rule);
}

// Whether the rule has a BYMONTHDAY filter.
inline bool has_by_month_day(const RecurrenceRule& rule) {
  return rule.month_days != 0 || rule.month_days_from_end != 0;
}

}  // namespace doket
