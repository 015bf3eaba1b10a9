// The occurrence engine must give exactly the days on which doket, run that
// day, lists the entry (the days whose Today rule_matches passes), each
// apart by the rule that lets it through, on every day a file can name.
#include "schedule/rule_days.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "schedule/rule_matching.h"
#include "schedule/today.h"
#include "schedule/year_calendar.h"
#include "support/drawn_rules.h"

namespace doket {
namespace {

using testing::drawn_rules;
using testing::matching_days;
using testing::MatchingDays;
using testing::RuleBytes;
using namespace std::chrono;

constexpr DayRange years_of_files{sys_days{1900y / January / 1}, sys_days{2155y / December / 31}};

TEST(YearCalendar, WalksEachMonthOfTheRangeWithItsCalendar) {
  const std::vector<DayRange> ranges = {
      years_of_files,
      {sys_days{2026y / 12 / 22}, sys_days{2026y / 12 / 22}},
      {sys_days{2027y / 2 / 28}, sys_days{2028y / 3 / 1}},
  };
  for (const DayRange& range : ranges) {
    std::vector<sys_days> firsts;
    for_each_month(range, [&](year y, const MonthOfYear& month, sys_days first) {
      const year_month_day date{first};
      ASSERT_EQ(date.year(), y);
      ASSERT_EQ(date.month(), std::chrono::month{month.number});
      ASSERT_EQ(date.day(), day{1});
      ASSERT_EQ(month.length, static_cast<unsigned>((y / date.month() / last).day()));
      ASSERT_EQ(month.first_weekday, weekday{first}.c_encoding());
      ASSERT_EQ(month.last_weekday, weekday{first + days{month.length - 1}}.c_encoding());
      ASSERT_EQ(first - sys_days{y / January / 1}, days{month.first_day});
      firsts.push_back(first);
    });
    // Every month that has a day of the range, in order.
    const year_month_day from{range.first};
    const year_month_day through{range.last};
    std::vector<sys_days> expected;
    for (year_month at = from.year() / from.month(); at <= through.year() / through.month();
         at += months{1}) {
      expected.push_back(sys_days{at / 1});
    }
    EXPECT_EQ(firsts, expected);
  }
}

// A shape stands for one first weekday and length: months of one shape
// have each weekday on the same days.
TEST(YearCalendar, ShapesTellMonthsApartByFirstWeekdayAndLength) {
  std::map<std::size_t, std::pair<unsigned, unsigned>> seen;
  for_each_month(years_of_files, [&](year, const MonthOfYear& month, sys_days) {
    const std::size_t shape = shape_of(month);
    ASSERT_LT(shape, month_shapes);
    const auto [at, added] = seen.try_emplace(shape, std::pair{month.first_weekday, month.length});
    EXPECT_EQ(at->second, (std::pair{month.first_weekday, month.length})) << shape;
  });
  // Every first weekday with every length: February has 28 days in some
  // years only, on each weekday.
  EXPECT_EQ(seen.size(), month_shapes);
}

// The month query, on every month 1900 to 2155, against the day-by-day
// tests.
TEST(RuleDays, MonthDaysAreTheDaysRuleMatchesPasses) {
  int matched = 0;
  for (const RecurringRule& rule : drawn_rules(150)) {
    const RuleDays rule_days(rule);
    int disagreements = 0;
    bool any = false;
    for_each_month(years_of_files, [&](year y, const MonthOfYear& month, sys_days first) {
      const MonthDays found = rule_days.month_days(y, month);
      MonthDays expected;
      for (unsigned d = 1; d <= month.length; ++d) {
        const Today today = make_today(year_month_day{first + days{d - 1}});
        if (rule_matches(rule, today)) expected.all |= std::uint32_t{1} << d;
        if (date_range_holds(rule, today)) expected.by_date_range |= std::uint32_t{1} << d;
      }
      any = any || expected.all != 0;
      if (found.all != expected.all || found.by_date_range != expected.by_date_range) {
        ++disagreements;
      }
    });
    EXPECT_EQ(disagreements, 0) << RuleBytes{rule};
    if (any) ++matched;
  }
  // The rules are no test if they match nothing.
  EXPECT_GT(matched, 50);
}

// The years hold the days of the range by rule, cut to the range where it
// starts or ends within a year; years of one kind have the same months and
// the same calendar.
TEST(RuleYears, HoldTheDaysRuleMatchesPassesByRule) {
  const std::vector<DayRange> ranges = {
      years_of_files,
      {sys_days{2026y / 12 / 22}, sys_days{2026y / 12 / 22}},
      {sys_days{2026y / 2 / 10}, sys_days{2031y / 3 / 5}},
      {sys_days{1900y / 1 / 1}, sys_days{1900y / 1 / 31}},
      {sys_days{1900y / 1 / 1}, sys_days{1900y / 12 / 31}},
      {sys_days{2155y / 12 / 31}, sys_days{2155y / 12 / 31}},
      {sys_days{2027y / 12 / 30}, sys_days{2028y / 1 / 2}},  // the year byte turns negative
  };
  for (const RecurringRule& rule : drawn_rules(60)) {
    for (const DayRange& range : ranges) {
      const RuleYears years(rule, range);
      const MatchingDays expected = matching_days(rule, range);
      ASSERT_EQ(days_of(years.all), expected.all) << RuleBytes{rule};
      EXPECT_EQ(days_of(years.by_date_range), expected.by_date_range) << RuleBytes{rule};
      EXPECT_EQ(days_of(years.by_weekday_rule), expected.by_weekday_rule) << RuleBytes{rule};
      EXPECT_EQ(years.empty(), expected.all.empty());
      std::map<std::size_t, const YearOfDays*> first_of_kind;
      for (const std::vector<YearOfDays>* part :
           {&years.all, &years.by_date_range, &years.by_weekday_rule}) {
        first_of_kind.clear();
        for (const YearOfDays& y : *part) {
          const YearOfDays* first = first_of_kind.try_emplace(y.kind, &y).first->second;
          EXPECT_EQ(*y.months, *first->months) << RuleBytes{rule} << " " << int{y.year};
          EXPECT_EQ(calendar_of(y.year), calendar_of(first->year));
        }
      }
    }
  }
}

}  // namespace
}  // namespace doket
