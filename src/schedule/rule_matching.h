// Whether a recurring entry's rule holds on a day.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "appointment_file/recurring_section.h"
#include "schedule/today.h"

namespace doket {

// Whether the rule matches today. Files written for the old program rely on
// its exact comparisons, odd as some are, so they are kept:
// - the date-range rule holds each of year, month and day to its own bounds
//   (a range from November to February never passes), compares the years
//   unsigned (1900 to 2155; a first year of FFh still passes every year, as
//   files may use it for "no start") and months and days signed (a last
//   month or day of FFh passes nothing, a last year of FFh everything);
// - patterns are subset tests: a value passes when all its bits are set in
//   the pattern;
// - only when the date-range rule fails is the weekday rule tried; it ignores
//   the date range, and the day pattern doubles as its week number.
bool rule_matches(const RecurringRule& rule, const Today& today);

// Each of the two rules is a conjunction of tests on one field of the date
// each; these are those tests, and rule_matches is their combination by
// either_rule_holds below.
enum class DateField { year, month, day, weekday };
// value: the field's byte as Today holds it (year cut to 8 bits), or the
// weekday 0 to 6. The date-range rule asks nothing of the weekday.
bool date_range_test(const RecurringRule& rule, DateField field, int value);
bool weekday_rule_test(const RecurringRule& rule, DateField field, int value);

// The one combination of the field tests: the date-range rule, or else the
// weekday rule. `range` and `weekday` are called as test(field, value).
template <class RangeTest, class WeekdayTest>
bool either_rule_holds(const Today& today, const RangeTest& range, const WeekdayTest& weekday) {
  return (range(DateField::year, today.year) && range(DateField::month, today.month) &&
          range(DateField::day, today.day)) ||
         (weekday(DateField::year, today.year) && weekday(DateField::month, today.month) &&
          weekday(DateField::weekday, today.weekday) && weekday(DateField::day, today.day));
}

// A rule with its field tests tabulated, for trying it on many days at a
// cost of a few lookups each; matches() agrees with rule_matches() on every
// date.
class TabulatedRule {
 public:
  explicit TabulatedRule(const RecurringRule& rule);

  [[nodiscard]] bool matches(const Today& today) const {
    return either_rule_holds(
        today, [this](DateField f, int v) { return range_[index(f, v)]; },
        [this](DateField f, int v) { return weekday_[index(f, v)]; });
  }
  // What the year (by its byte) and the month leave of each rule: whether
  // the date-range rule, and the weekday rule, can still hold on a day of
  // that month. Every day's verdict depends on the month only through these
  // two, and on the day's own day of the month and weekday.
  struct MonthTests {
    bool date_range = false;
    bool weekday = false;
  };
  // What the year leaves of each rule, as month_tests does for its months.
  [[nodiscard]] MonthTests year_tests(std::uint8_t year) const {
    return {range_[index(DateField::year, year)], weekday_[index(DateField::year, year)]};
  }
  // Whether each rule holds on some day of a year that passes its year test,
  // whatever the year's calendar: on a day of a month that passes its month
  // test, a day the month may lack (31 April) included. A rule that does not
  // holds on no day at all.
  [[nodiscard]] MonthTests can_hold() const;
  [[nodiscard]] MonthTests month_tests(std::uint8_t year, int month) const {
    return {range_[index(DateField::year, year)] && range_[index(DateField::month, month)],
            weekday_[index(DateField::year, year)] && weekday_[index(DateField::month, month)]};
  }

  // The days of a month that match, all at once as bits (bit d for day d, 1
  // to 31, whether or not the month has it), given the month's tests and
  // the weekday of its 1st: matches() on each day, either_rule_holds's
  // combination done on bits. date_range: the days the date-range rule lets
  // through.
  struct MonthDays {
    std::uint32_t all = 0;
    std::uint32_t date_range = 0;
  };
  [[nodiscard]] MonthDays month_days(MonthTests tests, unsigned first_weekday) const {
    MonthDays days;
    if (tests.date_range) days.date_range = range_days_;
    days.all = days.date_range | (tests.weekday ? weekday_rule_days_[first_weekday] : 0);
    return days;
  }

 private:
  // Years by their byte (0 to 255), then months 1 to 12, days 1 to 31 and
  // weekdays 0 to 6, each at an offset of its own.
  static constexpr std::size_t months_at = 256;
  static constexpr std::size_t days_at = months_at + 13;
  static constexpr std::size_t weekdays_at = days_at + 32;
  static constexpr std::size_t size = weekdays_at + 7;
  static std::size_t index(DateField field, int value) {
    switch (field) {
      case DateField::year:
        return static_cast<std::uint8_t>(value);
      case DateField::month:
        return months_at + static_cast<std::size_t>(value);
      case DateField::day:
        return days_at + static_cast<std::size_t>(value);
      case DateField::weekday:
        return weekdays_at + static_cast<std::size_t>(value);
    }
    return 0;
  }

  std::array<bool, size> range_{};
  std::array<bool, size> weekday_{};
  // Bit d: day d passes the date-range rule's day test; by the weekday of
  // the month's 1st, passes the weekday rule's day and weekday tests.
  std::uint32_t range_days_ = 0;
  std::array<std::uint32_t, 7> weekday_rule_days_{};
};

}  // namespace doket
