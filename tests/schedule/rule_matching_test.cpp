/*
 * Holds rule_matches to a table of rules, dates and verdicts, then uses it as the yardstick for
 * RuleDays, which answers for a whole month at once. A rule lets a day through by its date range
 * or, when that fails, by its weekday rule. Many cases close one way to test the other, with a
 * weekday pattern of 0 on days that are not Sundays, or with range_only and weekday_only. The
 * rules defined first serve both the table and the month-by-month comparison. The last table asks
 * can_hold which of the two ways could pass at all, years aside.
 */
#include "schedule/rule_matching.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "appointment_file_builder.h"
#include "schedule/rule_days.h"
#include "schedule/today.h"
#include "schedule/year_calendar.h"
#include "support/case_name.h"
#include "support/rules.h"

namespace doket {
namespace {

using builder::every_day_rule;
using testing::range_only;
using testing::weekday_only;
using testing::with;
using namespace std::chrono;

// A rule, the day it is tried on and the verdict expected. PrintTo gives googletest the name to
// show for a case in place of the bytes of the whole struct.
struct RuleCase {
  const char* name;
  RecurringRule rule;
  year_month_day date;
  bool matches;
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class RuleMatches : public ::testing::TestWithParam<RuleCase> {};

// The day comes from the case and not from the clock, so the verdicts hold whenever the tests are
// run.
TEST_P(RuleMatches, AsTheOldProgramCompared) {
  EXPECT_EQ(rule_matches(GetParam().rule, make_today(GetParam().date)), GetParam().matches);
}

// A weekday pattern that passes Mondays and fails Tuesdays. It passes Sundays too, as even a
// pattern of 0 does.
constexpr std::uint8_t monday = 0x01;

// Rules that several cases below try on different days. A weekday pattern
// of 0 passes only Sundays, so on other days the date range alone decides.
const RecurringRule across_new_year = with(every_day_rule(), [](RecurringRule& r) {
  // Day, month and year are each held to their own bounds, so this range is empty: no month is
  // both at least 11 and at most 2. December fails the last month, January the first.
  r.first_month = 11, r.first_day = 15;  // 15 November to 10 February
  r.last_month = 2, r.last_day = 10;
  r.weekday_pattern = 0;
});
// A month passes when all its set bits are in the pattern. 0Ch has the bits 8 and 4, so 4, 8 and
// 12 pass; 6 (4 + 2) and 11 (8 + 2 + 1) each have a bit outside it. The weekday pattern is left as
// it was, so the failing months also show that the weekday rule cannot get round the month
// pattern.
const RecurringRule month_pattern_0c =
    with(every_day_rule(), [](RecurringRule& r) { r.month_pattern = 0x0C; });
const RecurringRule day_pattern_5 = with(every_day_rule(), [](RecurringRule& r) {
  // 5 is 4 + 1, so days 1, 4 and 5 fit the pattern, while day 3 (2 + 1) has a bit outside it.
  r.day_pattern = 5;
  r.weekday_pattern = 0;
});
// Year byte 126 is 2026. 127 has the lowest bit set as well, which 126 lacks, so 2027 fails, and
// the weekday rule does not let it through either.
const RecurringRule year_pattern_126 =
    with(every_day_rule(), [](RecurringRule& r) { r.year_pattern = 126; });
const RecurringRule day_pattern_2 = with(every_day_rule(), [](RecurringRule& r) {
  r.day_pattern = 2;
  r.weekday_pattern = 0;
});

// Every day from the first year on, by the date range alone.
RecurringRule from_year(std::uint8_t first_year) {
  // The byte counts years from 1900: 88 is 1988 and 130 is 2030.
  return range_only([&](RecurringRule& r) { r.first_year = first_year; });
}

// A yearly appointment as files hold it: a date range of one day, the
// patterns of that month and day, no weekday.
RecurringRule yearly(std::uint8_t month, std::uint8_t day) {
  return with(every_day_rule(), [&](RecurringRule& r) {
    // Range and patterns are both needed for a single day. The patterns alone would pass more: day
    // 22 is 16 + 4 + 2, which days 2, 4, 6, 16, 18 and 20 fit as well, and month 12 lets months 4
    // and 8 through. The one-day range shuts these out.
    r.month_pattern = r.first_month = r.last_month = month;
    r.day_pattern = r.first_day = r.last_day = day;
    r.weekday_pattern = 0;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleMatches,
    ::testing::Values(
        RuleCase{"AllFFhMatchesToday", every_day_rule(), 2026y / December / 22, true},
        RuleCase{"AllFFhMatchesIn1988", every_day_rule(), 1988y / March / 14, true},
        RuleCase{"AllFFhMatchesOn29February", every_day_rule(), 2000y / February / 29, true},
        RuleCase{"AllFFhMatchesIn2028", every_day_rule(), 2028y / March / 1, true},
        // Years compare unsigned, 1900 to 2155, on both bounds; a first
        // year of FFh passes every year. On these weekdays (not Sundays) a
        // weekday pattern of 0 leaves the date range alone to decide.
        RuleCase{"FirstYear1988PassesIn2027", from_year(88), 2027y / June / 30, true},
        RuleCase{"FirstYear1988PassesIn2028", from_year(88), 2028y / March / 1, true},
        RuleCase{"FirstYear1988PassesIn2155", from_year(88), 2155y / December / 31, true},
        RuleCase{"FirstYear2030FailsIn2026", from_year(130), 2026y / December / 22, false},
        RuleCase{"FirstYear2030PassesIn2030", from_year(130), 2030y / June / 5, true},
        RuleCase{"FirstYearFFhPassesIn1988", from_year(0xFF), 1988y / March / 14, true},
        RuleCase{"FirstYearFFhPassesIn2030", from_year(0xFF), 2030y / June / 5, true},
        RuleCase{"LastYearFFhIsUnsignedAndPassesEveryYear",
                 with(every_day_rule(), [](RecurringRule& r) { r.weekday_pattern = 0; }),
                 2027y / June / 30, true},
        RuleCase{"LastYearBeforeTodayFails",
                 with(every_day_rule(),
                      [](RecurringRule& r) {
                        // Year byte 125 is 2025, one year before the date tried.
                        r.last_year = 125;
                        r.weekday_pattern = 0;
                      }),
                 2026y / December / 22, false},
        RuleCase{"LastMonthFFhPassesNone",
                 with(every_day_rule(),
                      [](RecurringRule& r) {
                        // Months compare signed, so FFh is -1 here and lies below every month. As
                        // a last month it shuts out all of them, where the same byte as a last
                        // year is 255 and shuts out none.
                        r.last_month = 0xFF;
                        r.weekday_pattern = 0;  // only Sundays pass the weekday rule
                      }),
                 2026y / December / 22, false},
        RuleCase{"LastDayFFhPassesNone",
                 with(every_day_rule(),
                      [](RecurringRule& r) {
                        // Signed as well: -1 as the last day is below day 1, so the range has no
                        // day.
                        r.last_day = 0xFF;
                        r.weekday_pattern = 0;
                      }),
                 2026y / December / 22, false},
        // Every bound is in the range: a day on it passes, the day beside
        // it outside does not. (None of these days is a Sunday.)
        RuleCase{"YearlyOn22DecemberMatchesThe22nd", yearly(12, 22), 2026y / December / 22, true},
        RuleCase{"YearlyOn22DecemberFailsThe21st", yearly(12, 22), 2026y / December / 21, false},
        RuleCase{"YearlyOn22DecemberFailsThe23rd", yearly(12, 22), 2026y / December / 23, false},
        RuleCase{"FirstDayIsInTheRange", range_only([](RecurringRule& r) { r.first_day = 22; }),
                 2026y / December / 22, true},
        RuleCase{"DayBeforeTheFirstDayIsNot",
                 range_only([](RecurringRule& r) { r.first_day = 22; }), 2026y / December / 21,
                 false},
        RuleCase{"LastDayIsInTheRange", range_only([](RecurringRule& r) { r.last_day = 22; }),
                 2026y / December / 22, true},
        RuleCase{"DayAfterTheLastDayIsNot", range_only([](RecurringRule& r) { r.last_day = 22; }),
                 2026y / December / 23, false},
        RuleCase{"FirstMonthIsInTheRange", range_only([](RecurringRule& r) { r.first_month = 12; }),
                 2026y / December / 1, true},
        RuleCase{"MonthBeforeTheFirstMonthIsNot",
                 range_only([](RecurringRule& r) { r.first_month = 12; }), 2026y / November / 30,
                 false},
        RuleCase{"LastMonthIsInTheRange", range_only([](RecurringRule& r) { r.last_month = 11; }),
                 2026y / November / 30, true},
        RuleCase{"MonthAfterTheLastMonthIsNot",
                 range_only([](RecurringRule& r) { r.last_month = 11; }), 2026y / December / 1,
                 false},
        RuleCase{"FirstYearIsInTheRange", range_only([](RecurringRule& r) { r.first_year = 126; }),
                 2026y / January / 1, true},
        RuleCase{"YearBeforeTheFirstYearIsNot",
                 range_only([](RecurringRule& r) { r.first_year = 126; }), 2025y / December / 31,
                 false},
        RuleCase{"LastYearIsInTheRange", range_only([](RecurringRule& r) { r.last_year = 126; }),
                 2026y / December / 31, true},
        RuleCase{"YearAfterTheLastYearIsNot",
                 range_only([](RecurringRule& r) { r.last_year = 126; }), 2027y / January / 1,
                 false},
        RuleCase{"RangeAcrossTheNewYearNeverPassesInDecember", across_new_year,
                 2026y / December / 22, false},
        RuleCase{"RangeAcrossTheNewYearNeverPassesInJanuary", across_new_year, 2027y / January / 5,
                 false},
        RuleCase{"EachOfDayMonthYearHeldToItsOwnBounds",
                 with(every_day_rule(),
                      [](RecurringRule& r) {
                        // As whole dates, 5 June would lie between 10 March and 20 December. It
                        // fails because the day is compared on its own, whatever the month.
                        r.first_month = 3, r.first_day = 10;  // 10 March to 20 December
                        r.last_month = 12, r.last_day = 20;
                        r.weekday_pattern = 0;
                      }),
                 2026y / June / 5 /* day 5 is below 10 */, false},
        RuleCase{"MonthPattern0ChPassesApril", month_pattern_0c, 2026y / April / 14, true},
        RuleCase{"MonthPattern0ChPassesAugust", month_pattern_0c, 2026y / August / 14, true},
        RuleCase{"MonthPattern0ChPassesDecember", month_pattern_0c, 2026y / December / 22, true},
        RuleCase{"MonthPattern0ChFailsJune", month_pattern_0c, 2026y / June / 14, false},
        RuleCase{"MonthPattern0ChFailsNovember", month_pattern_0c, 2026y / November / 14, false},
        RuleCase{"DayPattern5PassesDay4", day_pattern_5, 2026y / December / 4, true},
        RuleCase{"DayPattern5FailsDay3", day_pattern_5, 2026y / December / 3, false},
        RuleCase{"YearPatternIsASubsetTest", year_pattern_126, 2026y / December / 22, true},
        RuleCase{"YearPatternFailsAnotherYear", year_pattern_126, 2027y / December / 22, false},
        // The weekday pattern is looked at only when the date range fails.
        RuleCase{"MondayEntryInRangeMatchesATuesday",
                 with(every_day_rule(), [](RecurringRule& r) { r.weekday_pattern = monday; }),
                 2026y / December / 22, true},
        RuleCase{"MondayMatchesAMonday", weekday_only(monday, 1), 2026y / December / 21, true},
        RuleCase{"MondayFailsATuesday", weekday_only(monday, 1), 2026y / December / 22, false},
        RuleCase{"MondayAlsoMatchesASunday", weekday_only(monday, 1), 2026y / December / 20, true},
        RuleCase{"WeekdayRuleStillNeedsTheMonthPattern",
                 with(weekday_only(0xFF, 1), [](RecurringRule& r) { r.month_pattern = 1; }),
                 2026y / December / 22, false},
        RuleCase{"Week0PassesDay1", weekday_only(0xFF, 0), 2026y / December / 1, true},
        RuleCase{"Week2FailsDay6", weekday_only(0xFF, 2), 2026y / December / 6, false},
        RuleCase{"Week2PassesDay7", weekday_only(0xFF, 2), 2026y / December / 7, true},
        RuleCase{"Week5FailsDay27", weekday_only(0xFF, 5), 2026y / December / 27, false},
        RuleCase{"Week5PassesDay28", weekday_only(0xFF, 5), 2026y / December / 28, true},
        RuleCase{"Week6FailsDay31", weekday_only(0xFF, 6), 2026y / December / 31, false},
        RuleCase{"NegativeWeekPassesDay1", weekday_only(0xFF, 0x80), 2026y / December / 1, true},
        RuleCase{"Week2MondayOnDay7", weekday_only(monday, 2), 2026y / December / 7, true},
        RuleCase{"Week2SundayOnDay13", weekday_only(monday, 2), 2026y / December / 13, true},
        // The day pattern doubles as the week number: 2 lets the date range
        // pass on day 2 only, whatever the weekday.
        RuleCase{"DayPattern2PassesDay2", day_pattern_2, 2026y / December / 2 /* a Wednesday */,
                 true},
        RuleCase{"DayPattern2FailsDay3", day_pattern_2, 2026y / December / 3, false},
        // A first year of FFh passes every year (years compare unsigned,
        // and FFh stands for "no start"); a first month or day of FFh
        // compares signed, as -1, below every month and day.
        RuleCase{"FirstYearFFhPassesIn2026",
                 with(every_day_rule(),
                      [](RecurringRule& r) {
                        // Taken as a plain number, 255 would be above year byte 126 and the rule
                        // would fail in 2026.
                        r.first_year = 0xFF;
                        r.weekday_pattern = 0;
                      }),
                 2026y / December / 22, true},
        RuleCase{"FirstMonthFFhPassesEveryMonth",
                 with(every_day_rule(),
                      [](RecurringRule& r) {
                        r.first_month = 0xFF;
                        r.weekday_pattern = 0;
                      }),
                 2026y / December / 22, true},
        RuleCase{"FirstDayFFhPassesEveryDay",
                 with(every_day_rule(),
                      [](RecurringRule& r) {
                        r.first_day = 0xFF;
                        r.weekday_pattern = 0;
                      }),
                 2026y / December / 22, true}),
    testing::CaseName{});

// The occurrence engine's month query must agree with rule_matches on every
// day a file can name, for rules that exercise each test: every RuleMatches
// case's rule.
TEST(RuleDays, AgreeWithRuleMatchesOnEveryDayFrom1900To2155) {
  std::vector<RecurringRule> rules;
  // Only the rule of each RuleCase is used here; the name, date and verdict just fill the struct.
  for (const RuleCase& c :
       {RuleCase{"", every_day_rule(), {}, true}, RuleCase{"", across_new_year, {}, true},
        RuleCase{"", month_pattern_0c, {}, true}, RuleCase{"", day_pattern_5, {}, true},
        RuleCase{"", year_pattern_126, {}, true}, RuleCase{"", day_pattern_2, {}, true}}) {
    rules.push_back(c.rule);
  }
  // Both ends of the byte and both sides of 127 and 128, where a signed comparison would turn
  // negative from 2028 on.
  for (const int year : {0, 88, 127, 128, 130, 255}) {
    rules.push_back(from_year(static_cast<std::uint8_t>(year)));
  }
  // The day pattern serves as the week number. The week cases above fit day / 7 + 1 being at least
  // that number: day 27 gives 4 and fails week 5, day 28 gives 5 and passes, and day 31 gives 5,
  // too little for week 6. 80h is negative as a signed byte, so even day 1 passes.
  for (const int week : {0, 2, 5, 6, 0x80}) {
    rules.push_back(weekday_only(0x2A, static_cast<std::uint8_t>(week)));
  }
  rules.push_back(with(every_day_rule(), [](RecurringRule& r) {
    // A last month of FFh closes the date range, so whatever days this rule has must come from the
    // weekday rule.
    r.last_year = 130, r.last_month = 0xFF, r.weekday_pattern = 0x81;
  }));
  // These are the years a byte counted from 1900 can give, 0 to 255.
  const DayRange years_of_files{sys_days{1900y / January / 1}, sys_days{2155y / December / 31}};
  for (const RecurringRule& rule : rules) {
    const RuleDays rule_days(rule);
    // Disagreements are counted and checked once a rule: the range has some 93,500 days, and a
    // failure on each would bury the rule at fault.
    int disagreements = 0;
    for_each_month(years_of_files, [&](year y, const MonthOfYear& month, sys_days first) {
      // Bit d stands for day d, so 22 December is bit 22 and bit 0 has no day. The 31 days of the
      // longest month fit in 32 bits. This mask holds the days passed by either way.
      const std::uint32_t found = rule_days.month_days(y, month).all;
      for (unsigned d = 1; d <= month.length; ++d) {
        const Today today = make_today(year_month_day{first + days{d - 1}});
        // The shift binds tighter than the &, so this takes bit d. Comparing the two answers for
        // inequality catches days missing from the mask as well as days too many.
        if (((found >> d & 1U) != 0) != rule_matches(rule, today)) ++disagreements;
      }
    });
    // The bytes are turned into int because a stream would print them as characters.
    EXPECT_EQ(disagreements, 0) << int{rule.first_year} << "/" << int{rule.day_pattern};
  }
}

// A rule and the verdict expected for each of its two ways on its own; no date is needed, since
// can_hold asks whether any month and day would do.
struct CanHoldCase {
  const char* name;
  RecurringRule rule;
  bool date_range;  // can_hold()'s verdicts
  bool weekday;
  friend void PrintTo(const CanHoldCase& c, std::ostream* os) { *os << c.name; }
};

class CanHold : public ::testing::TestWithParam<CanHoldCase> {};

// The years aside, a rule can hold when each of its tests passes some value
// and, for the weekday rule, a day and a weekday that fall together.
TEST_P(CanHold, WhenSomeMonthAndDayPass) {
  const RuleDays::RuleTests holds = RuleDays(GetParam().rule).can_hold();
  // The two verdicts are checked apart, so a case cannot pass with the right answer given for the
  // wrong way.
  EXPECT_EQ(holds.date_range, GetParam().date_range);
  EXPECT_EQ(holds.weekday, GetParam().weekday);
}

// The weekday_only rules have a date range that cannot hold, so their first verdict is false
// throughout. A month pattern of 0 closes both ways, since both need it and no month has the
// number 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, CanHold,
    ::testing::Values(
        CanHoldCase{"AllFFhHoldsBoth", every_day_rule(), true, true},
        CanHoldCase{"NoYearPassingIsNoMatter",
                    with(every_day_rule(),
                         [](RecurringRule& r) {
                           // No year is both at least 5 and at most 0, and a year pattern of 0
                           // fits year byte 0 alone. Both verdicts are still true, because
                           // can_hold leaves the years out: a true verdict does not promise that
                           // the rule ever matches.
                           r.first_year = 5, r.last_year = 0, r.year_pattern = 0;
                         }),
                    true, true},
        CanHoldCase{"FirstMonth13LeavesTheWeekdayRule", weekday_only(0x2A, 2), false, true},
        CanHoldCase{"LastMonthFFhLeavesTheWeekdayRule",
                    with(every_day_rule(), [](RecurringRule& r) { r.last_month = 0xFF; }), false,
                    true},
        CanHoldCase{"LastDayBeforeFirstDayLeavesTheWeekdayRule",
                    with(every_day_rule(),
                         [](RecurringRule& r) {
                           // No day is both at least 20 and at most 10, so the date range is
                           // empty. The weekday rule does not look at these bounds and can still
                           // hold.
                           r.first_day = 20;
                           r.last_day = 10;
                         }),
                    false, true},
        // Day pattern 61h: day 1 alone fits it, and as a week number (97)
        // it asks for a day no month has.
        CanHoldCase{"Week97LeavesTheDateRange",
                    with(every_day_rule(), [](RecurringRule& r) { r.day_pattern = 0x61; }), true,
                    false},
        CanHoldCase{"Week6IsBeyondEveryMonth", weekday_only(0x7F, 6), false, false},
        CanHoldCase{"Week5HoldsOnTheLastDays", weekday_only(0x7F, 5), false, true},
        CanHoldCase{"MonthPatternZeroPassesNoMonth",
                    with(every_day_rule(), [](RecurringRule& r) { r.month_pattern = 0; }), false,
                    false}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
