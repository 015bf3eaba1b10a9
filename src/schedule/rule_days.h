// The days on which doket lists a recurring entry, worked out on bits: a
// month's days as a mask, and a range's as month masks year by year, each
// day apart by the rule that lets it through. rule_matches, day by day, is
// what these agree with on every day a file can name.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "schedule/day_range.h"
#include "schedule/rule_matching.h"
#include "schedule/year_calendar.h"

namespace doket {

// A rule's days of one month as bits, bit d for day d of the month (1 to
// its length): those on which doket lists the entry, and of them those the
// date-range rule lets through. The weekday rule lets through the rest.
struct MonthDays {
  std::uint32_t all = 0;
  std::uint32_t by_date_range = 0;
};

// A rule with its field tests tabulated, for working out its days a month
// at a time at a cost of a few lookups a month.
class RuleDays {
 public:
  explicit RuleDays(const RecurringRule& rule);

  // The year's byte as a file holds it: years since 1900, cut to 8 bits.
  static std::uint8_t year_byte(std::chrono::year y) {
    return static_cast<std::uint8_t>((static_cast<int>(y) - 1900) & 0xFF);
  }

  // The rule's days of month `month` of year y (of the year's calendar).
  [[nodiscard]] MonthDays month_days(std::chrono::year y, const MonthOfYear& month) const {
    const std::uint8_t of_year = year_byte(y);
    const auto m = static_cast<std::size_t>(month.number);
    // Both rules combined on bits, the date-range rule first, as
    // rule_matches tries them on a day.
    const std::uint32_t within = days_through(month.length);
    const std::uint32_t by_date_range =
        range_.year[of_year] && range_.month[m] ? range_days_ & within : 0;
    const std::uint32_t by_weekday_rule = weekday_.year[of_year] && weekday_.month[m]
                                              ? weekday_rule_days_[month.first_weekday] & within
                                              : 0;
    return {by_date_range | by_weekday_rule, by_date_range};
  }

  // What a year (by its byte), or the months and days, leave of each rule:
  // whether the date-range rule, and the weekday rule, can still hold.
  struct RuleTests {
    bool date_range = false;
    bool weekday = false;
  };
  // What the year leaves: every day's verdict depends on its year only
  // through these two.
  [[nodiscard]] RuleTests year_tests(std::uint8_t year) const {
    return {range_.year[year], weekday_.year[year]};
  }
  // Whether each rule holds on some day of a year that passes its year test,
  // whatever the year's calendar: on a day of a month that passes its month
  // test, a day the month may lack (31 April) included. A rule that does not
  // holds on no day at all.
  [[nodiscard]] RuleTests can_hold() const;

 private:
  FieldTable range_;
  FieldTable weekday_;
  // Bit d: day d passes the date-range rule's day test; by the weekday of
  // the month's 1st, passes the weekday rule's day and weekday tests.
  std::uint32_t range_days_ = 0;
  std::array<std::uint32_t, 7> weekday_rule_days_{};
};

// A rule's days of a range year by year, for describe_union: all of them,
// and those of each rule, from the first year of the range in which either
// rule can hold to the last (none when there is no such year). The range
// lies within the years a file can name, 1900 to 2155. Takes time in those
// years, not their days: years of one kind share their months.
class RuleYears {
 public:
  RuleYears(const RecurringRule& rule, DayRange range);
  RuleYears(const RuleYears&) = delete;
  RuleYears& operator=(const RuleYears&) = delete;

  // Whether the rule holds on no day of the range.
  [[nodiscard]] bool empty() const;

  std::vector<YearOfDays> all;
  std::vector<YearOfDays> by_date_range;
  std::vector<YearOfDays> by_weekday_rule;

 private:
  using Months = std::array<std::uint32_t, 12>;
  struct Masks {
    Months all{};
    Months by_date_range{};
    Months by_weekday_rule{};
  };
  // A kind's months for all, by_date_range and by_weekday_rule.
  using Parts = std::array<const Months*, 3>;
  // A year's masks, whole, made anew.
  Masks& make_masks(const RuleDays& rule_days, std::chrono::year y);
  [[nodiscard]] Parts parts_of(const Masks& masks) const;
  // These months, or no_days_ when they hold no day: years without days
  // share one, so that a look for days passes over them fast.
  [[nodiscard]] const Months* or_shared(const Months& months) const;

  std::vector<Masks> masks_;  // reserved once: never moves what the years point to
  Months no_days_{};
};

// The days of the years, ascending.
std::vector<std::chrono::sys_days> days_of(std::span<const YearOfDays> years);

}  // namespace doket
