// The days an iCalendar recurrence stands for, worked out day by day from
// the rule's filters (rule_yields): a second reading of a Recurrence,
// independent of the month bits that describe_days matches with, for tests
// to check its descriptions against.
#pragma once

#include <chrono>
#include <vector>

#include "export/recurrence.h"

namespace doket::testing {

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
