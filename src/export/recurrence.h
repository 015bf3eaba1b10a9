// An exact set of days as RFC 5545 recurrence: DTSTART, then either an RRULE
// with UNTIL and EXDATEs, or RDATEs.
//
// The rules written are the ones people's recurring appointments have:
//   FREQ=DAILY                                every day
//   FREQ=DAILY;BYMONTH=12                     every day of some months
//   FREQ=WEEKLY[;BYMONTH=..];BYDAY=MO,WE      some weekdays
//   FREQ=MONTHLY;BYMONTHDAY=1,15,-1           some days of every month
//   FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29       some days of some months
//   FREQ=MONTHLY;BYMONTHDAY=8,..,14;BYDAY=TU  either of those, on some weekdays
//   FREQ=MONTHLY;BYDAY=2TU or BYDAY=-1FR      the n-th, or the n-th last, weekday
//   FREQ=YEARLY;BYMONTH=11;BYDAY=4TH          the same in some months
// always with INTERVAL=1. A day a rule names that a month lacks (the 31st,
// 29 February, a fifth Monday) is no occurrence, as RFC 5545 requires. Each
// rule tried is built from what the days have in common and yields the
// first day, so that DTSTART is one of its own occurrences.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "export/recurrence_rule.h"
#include "schedule/year_calendar.h"

namespace doket {

struct Recurrence {
  std::chrono::sys_days start;  // DTSTART, the first day; always one of the days
  // With a rule the days are start and the rule's days after it through
  // until, less the exdates; without one, start and the rdates.
  std::optional<RecurrenceRule> rule;
  std::chrono::sys_days until;                 // the last day: the rule's UNTIL
  std::vector<std::chrono::sys_days> exdates;  // ascending
  std::vector<std::chrono::sys_days> rdates;   // ascending, every day after start
};

// The most days one event lists, as rdates or as exdates: a year's. Calendars
// expand such a list in time that grows with its length times the days
// (libical: with the square of an RDATE list), at every query.
constexpr std::size_t max_listed_days = 366;

// How many days a rule may yield beyond a set of this many days, for the
// exdates to remove: one per twenty days, at least one, at most
// max_listed_days. An appointment that misses its rule more often than that
// does not follow the rule, and a calendar that showed it as the rule would
// mislead; beyond it, rdates say what the days are.
std::size_t max_exdates(std::size_t days);

// Describes days (sorted ascending, no day twice, at least one), start being
// the first and until the last: by the rule that yields every one of them
// and at most max_exdates others, and whose text with its UNTIL and exdates
// is shortest; by rdates when no rule does, or when the rdates are shorter
// still (two days far apart). A single day needs neither. Takes time in the
// number of days plus the number of months from the first to the last.
Recurrence describe_days(std::span<const std::chrono::sys_days> days);

// Describes the union of two sets of days (each sorted ascending, no day in
// both, at least one day in all) as events, each a Recurrence that lists at
// most max_listed_days rdates and exdates, no day in two of them: the union
// as one event when describe_days gives it a rule within that bound; else
// each set as events of its own (one, or when one event cannot describe the
// set within the bound, one per calendar year that has its days), unless
// the union's rdates list barely more days than those events together. The
// events come in that order: first's before second's, years ascending.
std::vector<Recurrence> describe_union(std::span<const std::chrono::sys_days> first,
                                       std::span<const std::chrono::sys_days> second);

// describe_days for the days of consecutive years (at least one day in
// all). Takes time in the number of years and kinds, and in the months of
// the first and last years with days, not in the days: but for the days it
// lists.
Recurrence describe_years(std::span<const YearOfDays> years);

// describe_union for the days of consecutive years: `all` the union of the
// other two, year by year.
std::vector<Recurrence> describe_union(std::span<const YearOfDays> all,
                                       std::span<const YearOfDays> first,
                                       std::span<const YearOfDays> second);

}  // namespace doket
