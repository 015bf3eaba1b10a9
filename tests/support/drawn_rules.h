// Recurring rules drawn for differential tests, and the days doket lists an
// entry with a rule on, worked out day by day as doket does: what the
// occurrence engine's month masks must agree with.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "appointment_file_builder.h"
#include "schedule/day_range.h"
#include "schedule/rule_matching.h"
#include "schedule/today.h"

namespace doket::testing {

// Rules whose bytes are drawn from the values the tests' comparisons turn
// on (bounds, sign, subset patterns, the week numbers), and some at random;
// the every-day rule first.
inline std::vector<RecurringRule> drawn_rules(int count) {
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

// The rule's bytes, for a failure's message.
struct RuleBytes {
  const RecurringRule& rule;
  friend std::ostream& operator<<(std::ostream& os, const RuleBytes& bytes) {
    const RecurringRule& r = bytes.rule;
    return os << int{r.year_pattern} << " " << int{r.month_pattern} << " " << int{r.day_pattern}
              << " " << int{r.weekday_pattern} << " " << int{r.first_year} << "/"
              << int{r.first_month} << "/" << int{r.first_day} << " " << int{r.last_year} << "/"
              << int{r.last_month} << "/" << int{r.last_day};
  }
};

// The days of the range on which doket, run that day, lists an entry with
// the rule, ascending: by_date_range those the date-range rule lets
// through, by_weekday_rule the others.
struct MatchingDays {
  std::vector<std::chrono::sys_days> all;
  std::vector<std::chrono::sys_days> by_date_range;
  std::vector<std::chrono::sys_days> by_weekday_rule;
};
inline MatchingDays matching_days(const RecurringRule& rule, DayRange range) {
  using namespace std::chrono;
  MatchingDays found;
  for (sys_days day = range.first; day <= range.last; day += days{1}) {
    const Today today = make_today(year_month_day{day});
    if (!rule_matches(rule, today)) continue;
    found.all.push_back(day);
    (date_range_holds(rule, today) ? found.by_date_range : found.by_weekday_rule).push_back(day);
  }
  return found;
}

}  // namespace doket::testing
