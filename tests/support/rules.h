// Recurring rules in which one of the two rules alone decides.
#pragma once

#include <cstdint>

#include "appointment_file/recurring_section.h"
#include "appointment_file_builder.h"
#include "support/with.h"

namespace doket::testing {

// The weekday rule alone: no month passes the date range (none is 13 or
// more), so the weekday pattern and the week number decide.
inline RecurringRule weekday_only(std::uint8_t weekdays, std::uint8_t week) {
  return with(builder::every_day_rule(), [&](RecurringRule& r) {
    r.first_month = 13;
    r.weekday_pattern = weekdays;
    r.day_pattern = week;
  });
}

// The date range alone, within the bounds that `change` sets: a weekday
// pattern of 0 lets the weekday rule pass Sundays only, so on other days
// the date range decides.
template <class Change>
RecurringRule range_only(const Change& change) {
  return with(builder::every_day_rule(), [&](RecurringRule& r) {
    r.weekday_pattern = 0;
    change(r);
  });
}

// On one day of every month, by the date range alone.
inline RecurringRule monthly_on(std::uint8_t day) {
  return range_only([&](RecurringRule& r) { r.day_pattern = r.first_day = r.last_day = day; });
}

}  // namespace doket::testing
