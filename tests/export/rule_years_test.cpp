// The events describe_union makes of a rule's years, years of one kind
// taken together, must show each of the rule's days once, and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "export/export_options.h"
#include "export/recurrence.h"
#include "schedule/rule_days.h"
#include "support/drawn_rules.h"
#include "support/recurrence_days.h"

namespace doket {
namespace {

using namespace std::chrono;

// Draws rules, describes each one's years over four ranges as events and expands those events back
// into days, which must equal the days testing::matching_days gives for the same rule and range.
TEST(RuleYears, DescribeTheirDaysExactly) {
  const std::vector<DayRange> ranges = {
      file_days,
      {sys_days{2026y / 2 / 10}, sys_days{2031y / 3 / 5}},
      {sys_days{2027y / 12 / 30}, sys_days{2028y / 1 / 2}},
      {sys_days{1900y / 1 / 1}, sys_days{1900y / 12 / 31}},
  };
  for (const RecurringRule& rule : testing::drawn_rules(60)) {
    for (const DayRange& range : ranges) {
      const RuleYears years(rule, range);
      const std::vector<sys_days> expected = testing::matching_days(rule, range).all;
      // A rule without days in the range is skipped before describe_union is called, so nothing is
      // checked for it.
      if (expected.empty()) continue;
      std::vector<sys_days> shown;
      for (const Recurrence& event :
           describe_union(years.all, years.by_date_range, years.by_weekday_rule)) {
        EXPECT_LE(event.rdates.size(), max_listed_days);
        EXPECT_LE(event.exdates.size(), max_listed_days);
        const std::vector<sys_days> its_days = testing::recurrence_days(event);
        shown.insert(shown.end(), its_days.begin(), its_days.end());
      }
      // The days were gathered event by event, so they need sorting before the comparison. Sorting
      // keeps duplicates, so a day shown by two events still fails.
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(shown, expected) << testing::RuleBytes{rule};
    }
  }
}

}  // namespace
}  // namespace doket
