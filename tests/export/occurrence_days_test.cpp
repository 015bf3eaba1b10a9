// occurrence_days must give exactly the days on which doket, run that day,
// lists the entry: the days of the range whose Today rule_matches passes.
#include "schedule/occurrence_days.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "appointment_file_builder.h"
#include "export/export_options.h"
#include "export/occurrences_by_rule.h"
#include "export/recurrence.h"
#include "schedule/rule_matching.h"
#include "schedule/today.h"
#include "support/recurrence_days.h"

namespace doket {
namespace {

using namespace std::chrono;

std::vector<sys_days> matching_days(const RecurringRule& rule, DayRange range) {
  std::vector<sys_days> found;
  for (sys_days day = range.first; day <= range.last; day += days{1}) {
    if (rule_matches(rule, make_today(year_month_day{day}))) found.push_back(day);
  }
  return found;
}

// Rules whose bytes are drawn from the values the tests' comparisons turn
// on (bounds, sign, subset patterns, the week numbers), and some at random.
std::vector<RecurringRule> rules(int count) {
  static constexpr std::array<std::uint8_t, 20> telling = {0,    1,    2,    3,    5,    7,    12,
                                                           13,   15,   28,   29,   31,   0x1F, 0x2A,
                                                           0x55, 0x60, 0x7F, 0x80, 0xFE, 0xFF};
  std::minstd_rand random(20261222);
  const auto byte = [&] {
    const auto pick = random();
    return pick % 4 == 0 ? static_cast<std::uint8_t>(random() & 0xFF)
                         : telling[(pick >> 2) % telling.size()];
  };
  std::vector<RecurringRule> drawn = {builder::every_day_rule()};
  while (static_cast<int>(drawn.size()) < count) {
    RecurringRule rule = builder::every_day_rule();
    // Each field keeps its every-day value half the time, so that the
    // others decide.
    for (std::uint8_t* field :
         {&rule.year_pattern, &rule.month_pattern, &rule.day_pattern, &rule.weekday_pattern,
          &rule.first_year, &rule.first_month, &rule.first_day, &rule.last_year, &rule.last_month,
          &rule.last_day}) {
      if (random() % 2 == 0) *field = byte();
    }
    drawn.push_back(rule);
  }
  return drawn;
}

TEST(OccurrenceDays, AreTheDaysRuleMatchesPassesFrom1900To2155) {
  int matched = 0;
  for (const RecurringRule& rule : rules(150)) {
    const std::vector<sys_days> expected = matching_days(rule, file_days);
    EXPECT_EQ(occurrence_days(rule, file_days), expected)
        << int{rule.year_pattern} << " " << int{rule.month_pattern} << " " << int{rule.day_pattern}
        << " " << int{rule.weekday_pattern} << " " << int{rule.first_year} << "/"
        << int{rule.first_month} << "/" << int{rule.first_day} << " " << int{rule.last_year} << "/"
        << int{rule.last_month} << "/" << int{rule.last_day};
    if (!expected.empty()) ++matched;
  }
  // The rules are no test if they match nothing.
  EXPECT_GT(matched, 50);
}

TEST(OccurrenceDays, KeepToRangesThatStartAndEndWithinAMonth) {
  const std::vector<DayRange> ranges = {
      {sys_days{2026y / 12 / 22}, sys_days{2026y / 12 / 22}},
      {sys_days{2026y / 2 / 10}, sys_days{2028y / 3 / 5}},
      {sys_days{1900y / 1 / 1}, sys_days{1900y / 1 / 31}},
      {sys_days{2155y / 12 / 31}, sys_days{2155y / 12 / 31}},
      {sys_days{2027y / 12 / 30}, sys_days{2028y / 1 / 2}},  // the year byte turns negative
  };
  for (const RecurringRule& rule : rules(60)) {
    for (const DayRange& range : ranges) {
      EXPECT_EQ(occurrence_days(rule, range), matching_days(rule, range));
    }
  }
}

// The days of years, ascending.
std::vector<sys_days> days_of(const std::vector<YearOfDays>& years) {
  std::vector<sys_days> days;
  for (const YearOfDays& y : years) {
    for (unsigned m = 1; m <= 12; ++m) {
      for (unsigned d = 1; d <= 31; ++d) {
        if (((*y.months)[m - 1] >> d & 1U) != 0)
          days.push_back(sys_days{y.year / month{m} / day{d}});
      }
    }
  }
  return days;
}

// The years hold occurrence_days's days, apart by rule as occurrences_by_rule
// has them, and the events described from the years, years of one kind
// taken together, show each of those days once.
TEST(OccurrenceYears, HoldTheDaysByRuleAndDescribeThemExactly) {
  const std::vector<DayRange> ranges = {
      file_days,
      {sys_days{2026y / 2 / 10}, sys_days{2031y / 3 / 5}},
      {sys_days{2027y / 12 / 30}, sys_days{2028y / 1 / 2}},
      {sys_days{1900y / 1 / 1}, sys_days{1900y / 12 / 31}},
  };
  for (const RecurringRule& rule : rules(60)) {
    for (const DayRange& range : ranges) {
      const OccurrenceYears years(rule, range);
      const OccurrencesByRule by_rule = occurrences_by_rule(rule, range);
      const std::vector<sys_days> expected = occurrence_days(rule, range);
      ASSERT_EQ(days_of(years.all), expected);
      EXPECT_EQ(days_of(years.by_date_range), by_rule.by_date_range);
      EXPECT_EQ(days_of(years.by_weekday_rule), by_rule.by_weekday_rule);
      EXPECT_EQ(years.empty(), expected.empty());
      if (expected.empty()) continue;
      std::vector<sys_days> shown;
      for (const Recurrence& event :
           describe_union(years.all, years.by_date_range, years.by_weekday_rule)) {
        EXPECT_LE(event.rdates.size(), max_listed_days);
        EXPECT_LE(event.exdates.size(), max_listed_days);
        const std::vector<sys_days> its_days = testing::recurrence_days(event);
        shown.insert(shown.end(), its_days.begin(), its_days.end());
      }
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(shown, expected);
    }
  }
}

}  // namespace
}  // namespace doket
