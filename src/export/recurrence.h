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

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// One year of a set of days: bit d of months[m - 1] says whether day d of
// month m is one of them. Years of the same kind have the same months and
// the same calendar (the weekday of 1 January, and leap or not); kinds are
// small numbers.
struct YearOfDays {
  std::chrono::year year;
  std::size_t kind = 0;
  const std::array<std::uint32_t, 12>* months = nullptr;
};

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

// The RRULE value without UNTIL, such as "FREQ=WEEKLY;BYDAY=MO,WE".
std::string rule_text(const RecurrenceRule& rule);

// rule_text(rule).size(), without writing the text: what choosing between
// rules needs.
std::size_t rule_text_length(const RecurrenceRule& rule);

// The RRULE value: rule_text(rule), then ";UNTIL=" and until_value. RFC 5545
// wants UNTIL in DTSTART's value type: a DATE when DTSTART is one, a floating
// DATE-TIME when DTSTART is floating (at DTSTART's time, so that the last day
// is in).
std::string rrule_value(const RecurrenceRule& rule, std::string_view until_value);

}  // namespace doket
