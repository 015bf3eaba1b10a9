#include "export/recurrence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/ics_writer.h"
#include "export/rule_text.h"
#include "support/case_name.h"
#include "support/date_text.h"
#include "support/recurrence_days.h"

#ifdef DOKET_HAVE_LIBICAL
#include <libical/ical.h>
#endif

namespace doket {
namespace {

using namespace std::chrono;

enum class Shape { single_day, exact_rule, rule_and_exdates, rdates };

void PrintTo(Shape shape, std::ostream* os) {
  constexpr std::array<const char*, 4> names = {"single day", "exact rule", "rule and exdates",
                                                "rdates"};
  *os << names.at(static_cast<std::size_t>(shape));
}

// A set of days: those from first to last that in_set picks.
struct DaySetCase {
  std::string name;
  year_month_day first;
  year_month_day last;
  bool (*in_set)(year_month_day date, weekday day);
  Shape shape;
  std::string rule;  // rule_text of the rule, for the shapes with a rule
  // libical looks for EXDATEs once per RDATE, through every property: tens of
  // thousands of RDATEs take it minutes.
  bool too_many_rdates_for_libical = false;
  friend void PrintTo(const DaySetCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<sys_days> days_of(const DaySetCase& c) {
  std::vector<sys_days> days;
  for (sys_days day{c.first}; day <= sys_days{c.last}; day += std::chrono::days{1}) {
    if (c.in_set(year_month_day{day}, weekday{day})) days.push_back(day);
  }
  return days;
}

unsigned day_of(year_month_day date) { return static_cast<unsigned>(date.day()); }

bool last_week(year_month_day date) {
  return day_of(date) + 7 > static_cast<unsigned>((date.year() / date.month() / last).day());
}

// Scatters days without a pattern a rule could follow.
bool scattered(year_month_day date) {
  const auto n = static_cast<unsigned>(sys_days{date}.time_since_epoch().count() + 100000);
  return (n * 2654435761U) >> 28 < 7;
}

const std::vector<DaySetCase>& day_set_cases() {
  static const std::vector<DaySetCase> cases = {
      {"EveryDay1900To2155", 1900y / January / 1, 2155y / December / 31,
       [](year_month_day, weekday) { return true; }, Shape::exact_rule, "FREQ=DAILY"},
      {"EveryDayForAWeek", 2026y / March / 2, 2026y / March / 8,
       [](year_month_day, weekday) { return true; }, Shape::exact_rule, "FREQ=DAILY"},
      {"MondaysAndWednesdays", 2026y / January / 5, 2028y / June / 28,
       [](year_month_day, weekday w) { return w == Monday || w == Wednesday; }, Shape::exact_rule,
       "FREQ=WEEKLY;BYDAY=MO,WE"},
      {"Weekends", 2026y / February / 1, 2026y / December / 31,
       [](year_month_day, weekday w) { return w == Saturday || w == Sunday; }, Shape::exact_rule,
       "FREQ=WEEKLY;BYDAY=SA,SU"},
      {"Every31st", 2019y / December / 31, 2031y / March / 31,
       [](year_month_day d, weekday) { return day_of(d) == 31; }, Shape::exact_rule,
       "FREQ=MONTHLY;BYMONTHDAY=31"},
      {"LastDayOfTheMonth", 1999y / November / 30, 2004y / February / 29,
       [](year_month_day d, weekday) { return d.day() == (d.year() / d.month() / last).day(); },
       Shape::exact_rule, "FREQ=MONTHLY;BYMONTHDAY=-1"},
      {"FirstAndLastDay", 2026y / January / 1, 2027y / December / 31,
       [](year_month_day d, weekday) {
         return day_of(d) == 1 || d.day() == (d.year() / d.month() / last).day();
       },
       Shape::exact_rule, "FREQ=MONTHLY;BYMONTHDAY=1,-1"},
      // 1900 and 2100 have no 29 February.
      {"Yearly29February1900To2155", 1900y / January / 1, 2155y / December / 31,
       [](year_month_day d, weekday) { return d.month() == February && day_of(d) == 29; },
       Shape::exact_rule, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"},
      {"Quarterly15th", 2026y / January / 15, 2030y / October / 15,
       [](year_month_day d, weekday) {
         return day_of(d) == 15 && static_cast<unsigned>(d.month()) % 3 == 1;
       },
       Shape::exact_rule, "FREQ=MONTHLY;BYMONTH=1,4,7,10;BYMONTHDAY=15"},
      {"EveryDayOfDecember", 2020y / January / 1, 2029y / December / 31,
       [](year_month_day d, weekday) { return d.month() == December; }, Shape::exact_rule,
       "FREQ=DAILY;BYMONTH=12"},
      {"SecondTuesday", 2000y / January / 1, 2030y / December / 31,
       [](year_month_day d, weekday w) { return w == Tuesday && (day_of(d) - 1) / 7 == 1; },
       Shape::exact_rule, "FREQ=MONTHLY;BYDAY=2TU"},
      // Three months of 2026 begin on a Sunday: their first Saturday is the 7th.
      {"FirstSaturday", 2026y / January / 1, 2026y / December / 31,
       [](year_month_day d, weekday w) { return w == Saturday && day_of(d) <= 7; },
       Shape::exact_rule, "FREQ=MONTHLY;BYDAY=1SA"},
      // Months without a fifth Monday have none.
      {"FifthMonday", 2026y / January / 1, 2028y / December / 31,
       [](year_month_day d, weekday w) { return w == Monday && day_of(d) > 28; }, Shape::exact_rule,
       "FREQ=MONTHLY;BYDAY=5MO"},
      {"LastFriday", 2026y / January / 1, 2035y / December / 31,
       [](year_month_day d, weekday w) { return w == Friday && last_week(d); }, Shape::exact_rule,
       "FREQ=MONTHLY;BYDAY=-1FR"},
      {"FourthThursdayOfNovember", 1990y / January / 1, 2040y / December / 31,
       [](year_month_day d, weekday w) {
         return d.month() == November && w == Thursday && (day_of(d) - 1) / 7 == 3;
       },
       Shape::exact_rule, "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH"},
      {"WorkdaysOfTheFirstTwoWeeks", 2026y / January / 1, 2029y / December / 31,
       [](year_month_day d, weekday w) { return w != Saturday && w != Sunday && day_of(d) <= 14; },
       Shape::exact_rule, "FREQ=MONTHLY;BYDAY=1MO,2MO,1TU,2TU,1WE,2WE,1TH,2TH,1FR,2FR"},
      {"WorkdaysOfTheLastTwoWeeks", 2026y / January / 1, 2029y / December / 31,
       [](year_month_day d, weekday w) {
         return w != Saturday && w != Sunday &&
                day_of(d) + 14 > static_cast<unsigned>((d.year() / d.month() / last).day());
       },
       Shape::exact_rule, "FREQ=MONTHLY;BYDAY=-1MO,-2MO,-1TU,-2TU,-1WE,-2WE,-1TH,-2TH,-1FR,-2FR"},
      // The weekdays of the second half of each month are its third to
      // fifth of them.
      {"TuesdaysAndSundaysFromThe15th", 2026y / January / 1, 2027y / December / 31,
       [](year_month_day d, weekday w) { return (w == Tuesday || w == Sunday) && day_of(d) >= 15; },
       Shape::exact_rule, "FREQ=MONTHLY;BYDAY=3TU,4TU,5TU,3SU,4SU,5SU"},
      {"WorkdaysFromThe10th", 2026y / February / 1, 2026y / December / 31,
       [](year_month_day d, weekday w) { return w != Saturday && w != Sunday && day_of(d) >= 10; },
       Shape::exact_rule,
       "FREQ=MONTHLY;BYMONTHDAY=10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,"
       "31;BYDAY=MO,TU,WE,TH,FR"},
      // In 30-day months the 24th is the seventh-last day: a day a month
      // names twice is still one occurrence.
      {"The24thAndTheSeventhLastDay", 2026y / July / 1, 2026y / November / 30,
       [](year_month_day d, weekday) {
         return day_of(d) == 24 ||
                day_of(d) + 6 == static_cast<unsigned>((d.year() / d.month() / last).day());
       },
       Shape::exact_rule, "FREQ=MONTHLY;BYMONTHDAY=24,-7"},
      {"DailyButOneDay", 2026y / January / 1, 2026y / March / 31,
       [](year_month_day d, weekday) { return d != 2026y / February / 14; },
       Shape::rule_and_exdates, "FREQ=DAILY"},
      {"WeeklyButOneDay", 2026y / January / 1, 2026y / December / 31,
       [](year_month_day d, weekday w) { return w == Thursday && d != 2026y / November / 26; },
       Shape::rule_and_exdates, "FREQ=WEEKLY;BYDAY=TH"},
      // max_exdates allows 3 for 68 days, and for 67. March and May show
      // every trait that the missing days of April have.
      {"DailyButThreeOf71Days", 2026y / March / 1, 2026y / May / 10,
       [](year_month_day d, weekday) {
         return d != 2026y / April / 6 && d != 2026y / April / 15 && d != 2026y / April / 21;
       },
       Shape::rule_and_exdates, "FREQ=DAILY"},
      {"DailyButFourOf71Days", 2026y / March / 1, 2026y / May / 10,
       [](year_month_day d, weekday) {
         return d != 2026y / April / 6 && d != 2026y / April / 15 && d != 2026y / April / 21 &&
                d != 2026y / April / 28;
       },
       Shape::rdates, ""},
      // More than the 500 values libical reads from one line.
      {"Scattered", 2026y / January / 1, 2031y / December / 31,
       [](year_month_day d, weekday) { return scattered(d); }, Shape::rdates, ""},
      {"Scattered1900To2155", 1900y / January / 1, 2155y / December / 31,
       [](year_month_day d, weekday) { return scattered(d); }, Shape::rdates, "", true},
      // Rules fit (BYMONTHDAY=5,20;BYDAY=MO,FR), but are longer.
      {"TwoDays", 2026y / January / 5, 2026y / February / 20,
       [](year_month_day d, weekday) {
         return d == 2026y / January / 5 || d == 2026y / February / 20;
       },
       Shape::rdates, ""},
      {"SingleDay", 2026y / December / 22, 2026y / December / 22,
       [](year_month_day, weekday) { return true; }, Shape::single_day, ""},
      // Every January alike but the first, which starts at the 15th: that
      // January's first half is no EXDATE of the others'.
      {"SecondHalfOfJanuary", 2020y / January / 15, 2029y / January / 31,
       [](year_month_day d, weekday) { return d.month() == January && day_of(d) >= 15; },
       Shape::exact_rule,
       "FREQ=MONTHLY;BYMONTH=1;BYMONTHDAY=15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31"},
      // Fewer than 20 days still allow one EXDATE.
      {"NineOfTenThursdays", 2026y / January / 1, 2026y / March / 11,
       [](year_month_day d, weekday w) { return w == Thursday && d != 2026y / February / 5; },
       Shape::rule_and_exdates, "FREQ=WEEKLY;BYDAY=TH"},
  };
  return cases;
}

// The same days, or where the first difference lies.
::testing::AssertionResult same_days(const std::vector<sys_days>& actual,
                                     const std::vector<sys_days>& expected) {
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return ::testing::AssertionSuccess();
  const auto text = [](const std::vector<sys_days>& days,
                       std::vector<sys_days>::const_iterator at) {
    return at == days.end() ? std::string("the end") : testing::date_value(*at);
  };
  return ::testing::AssertionFailure()
         << actual.size() << " days, not " << expected.size() << "; the first difference is "
         << text(actual, a) << " where " << text(expected, e) << " belongs";
}

Shape shape_of(const Recurrence& recurrence) {
  if (recurrence.rule) {
    return recurrence.exdates.empty() ? Shape::exact_rule : Shape::rule_and_exdates;
  }
  return recurrence.rdates.empty() ? Shape::single_day : Shape::rdates;
}

class DescribeDays : public ::testing::TestWithParam<DaySetCase> {};

// The shape and rule the set calls for, and the set back when the
// recurrence is expanded day by day.
TEST_P(DescribeDays, DescribesTheSetExactly) {
  const std::vector<sys_days> days = days_of(GetParam());
  ASSERT_FALSE(days.empty());
  const Recurrence recurrence = describe_days(days);
  EXPECT_EQ(recurrence.start, days.front());
  EXPECT_EQ(recurrence.until, days.back());
  EXPECT_EQ(shape_of(recurrence), GetParam().shape);
  if (recurrence.rule) {
    EXPECT_EQ(rule_text(*recurrence.rule), GetParam().rule);
    EXPECT_TRUE(recurrence.rdates.empty());
    EXPECT_LE(recurrence.exdates.size(), max_exdates(days.size()));
  } else {
    EXPECT_TRUE(recurrence.exdates.empty());
  }
  EXPECT_TRUE(same_days(testing::recurrence_days(recurrence), days));
}

INSTANTIATE_TEST_SUITE_P(DaySets, DescribeDays, ::testing::ValuesIn(day_set_cases()),
                         testing::CaseName{});

struct RuleTextCase {
  const char* name;
  RecurrenceRule rule;
  const char* text;
  friend void PrintTo(const RuleTextCase& c, std::ostream* os) { *os << c.name; }
};

class RuleText : public ::testing::TestWithParam<RuleTextCase> {};

// rule_text_length counts what rule_text writes: numbers of one and two
// digits, signs, separators and weekday codes.
TEST_P(RuleText, AndItsLength) {
  EXPECT_EQ(rule_text(GetParam().rule), GetParam().text);
  EXPECT_EQ(rule_text_length(GetParam().rule), std::string_view(GetParam().text).size());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleText,
    ::testing::Values(
        RuleTextCase{"EveryDay", RecurrenceRule{}, "FREQ=DAILY"},
        RuleTextCase{"LastMonths", RecurrenceRule{.months = 0x1C00}, "FREQ=DAILY;BYMONTH=10,11,12"},
        RuleTextCase{"MonthDaysBothWays",
                     RecurrenceRule{.month_days = 0x8002, .month_days_from_end = 0x80000002},
                     "FREQ=MONTHLY;BYMONTHDAY=1,15,-1,-31"},
        RuleTextCase{"WeekdaysOfAWeek", RecurrenceRule{.month_days = 0x7F00, .weekdays = 0x03},
                     "FREQ=MONTHLY;BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=MO,SU"},
        RuleTextCase{"OrdinalsInAMonth",
                     RecurrenceRule{.months = 0x0800,
                                    .nth_weekdays = {0, 0, 0x04, 0, 0, 0, 0},
                                    .nth_weekdays_from_end = {0, 0, 0, 0, 0, 0x22, 0}},
                     "FREQ=YEARLY;BYMONTH=11;BYDAY=2TU,-1FR,-5FR"},
        RuleTextCase{"WeekdaysInMonths", RecurrenceRule{.months = 0x0006, .weekdays = 0x7E},
                     "FREQ=WEEKLY;BYMONTH=1,2;BYDAY=MO,TU,WE,TH,FR,SA"},
        // One month and one day is a yearly rule, as a birthday is; ical.js
        // moves a day a month lacks into the next month in a yearly rule of
        // more, which is monthly with the same BYMONTH.
        RuleTextCase{"OneDayOfOneMonth", RecurrenceRule{.months = 0x0004, .month_days = 1U << 29},
                     "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"},
        RuleTextCase{"LastDayOfOneMonth",
                     RecurrenceRule{.months = 0x0004, .month_days_from_end = 0x0002},
                     "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1"},
        RuleTextCase{"DaysOfOneMonth", RecurrenceRule{.months = 0x0004, .month_days = 3U << 29},
                     "FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=29,30"},
        RuleTextCase{"OneDayOfMonths",
                     RecurrenceRule{.months = 0x000C, .month_days_from_end = 0x0002},
                     "FREQ=MONTHLY;BYMONTH=2,3;BYMONTHDAY=-1"},
        RuleTextCase{"OneDayAndWeekdaysOfOneMonth",
                     RecurrenceRule{.months = 0x0008, .month_days = 1U << 7, .weekdays = 0x06},
                     "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=7;BYDAY=MO,TU"}),
    testing::CaseName{});

// Two disjoint sets of days, as the two rules of a recurring entry give
// them: the days first picks, and those second picks that first does not,
// from first_day to last_day. events: each event's rule_text, or "RDATE"
// for one without a rule.
struct UnionCase {
  std::string name;
  year_month_day first_day;
  year_month_day last_day;
  bool (*in_first)(year_month_day date, weekday day);
  bool (*in_second)(year_month_day date, weekday day);
  std::vector<std::string> events;
  friend void PrintTo(const UnionCase& c, std::ostream* os) { *os << c.name; }
};

struct UnionDays {
  std::vector<sys_days> first;
  std::vector<sys_days> second;
  std::vector<sys_days> all;
};

UnionDays days_of(const UnionCase& c) {
  UnionDays days;
  for (sys_days day{c.first_day}; day <= sys_days{c.last_day}; day += std::chrono::days{1}) {
    const year_month_day date{day};
    if (c.in_first(date, weekday{day})) {
      days.first.push_back(day);
    } else if (c.in_second(date, weekday{day})) {
      days.second.push_back(day);
    } else {
      continue;
    }
    days.all.push_back(day);
  }
  return days;
}

std::vector<std::string> times(std::size_t count, const std::string& event) {
  return std::vector<std::string>(count, event);
}

bool never(year_month_day, weekday) { return false; }

// The days that daily_but leaves out: `count` days spread over 1900 to 2155.
bool left_out_of(year_month_day date, unsigned count) {
  const auto n = static_cast<unsigned>((sys_days{date} - sys_days{1900y / January / 1}).count());
  constexpr unsigned span = 93502;  // days from 1900 to 2155
  return n % (span / count) == 7 && n / (span / count) < count;
}

const std::vector<UnionCase>& union_cases() {
  static const std::vector<UnionCase> cases = {
      // Monthly on the 3rd, and Sundays from the 14th on: a rule each.
      {"ThirdAndSundaysFromThe14th1900To2155",
       1900y / January / 1,
       2155y / December / 31,
       [](year_month_day d, weekday) { return day_of(d) == 3; },
       [](year_month_day d, weekday w) { return w == Sunday && day_of(d) >= 14; },
       {"FREQ=MONTHLY;BYMONTHDAY=3",
        "FREQ=MONTHLY;BYMONTHDAY=14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31;BYDAY=SU"}},
      {"ThirdAndSundaysFromThe14th2025To2029",
       2025y / January / 1,
       2029y / December / 31,
       [](year_month_day d, weekday) { return day_of(d) == 3; },
       [](year_month_day d, weekday w) { return w == Sunday && day_of(d) >= 14; },
       {"FREQ=MONTHLY;BYMONTHDAY=3",
        "FREQ=MONTHLY;BYMONTHDAY=14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31;BYDAY=SU"}},
      // The 14th, and every Sunday: the Sundays that are 14ths are the first
      // set's, and the second's rule must not yield them.
      {"FourteenthAndEverySunday1900To2155",
       1900y / January / 1,
       2155y / December / 31,
       [](year_month_day d, weekday) { return day_of(d) == 14; },
       [](year_month_day, weekday w) { return w == Sunday; },
       {"FREQ=MONTHLY;BYMONTHDAY=14",
        "FREQ=MONTHLY;BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,15,16,17,18,19,20,21,22,23,24,"
        "25,26,27,28,29,30,31;BYDAY=SU"}},
      // Two sets one rule describes are one event.
      {"MondaysAndTuesdays",
       2026y / January / 1,
       2030y / December / 31,
       [](year_month_day, weekday w) { return w == Monday; },
       [](year_month_day, weekday w) { return w == Tuesday; },
       {"FREQ=WEEKLY;BYDAY=MO,TU"}},
      // A few days of no pattern stay one list.
      {"TwoDaysAndOne",
       2026y / January / 1,
       2026y / December / 31,
       [](year_month_day d, weekday) { return d == 2026y / March / 3 || d == 2026y / July / 9; },
       [](year_month_day d, weekday) { return d == 2026y / May / 20; },
       {"RDATE"}},
      // Daily but for some days, a rule with them as EXDATEs while they are
      // at most 366; past that, a rule and its EXDATEs for each year.
      {"DailyBut366Days",
       1900y / January / 1,
       2155y / December / 31,
       [](year_month_day d, weekday) { return !left_out_of(d, 366); },
       never,
       {"FREQ=DAILY"}},
      {"DailyBut367Days", 1900y / January / 1, 2155y / December / 31,
       [](year_month_day d, weekday) { return !left_out_of(d, 367); }, never,
       times(256, "FREQ=DAILY")},
      // No rule fits: one RDATE list while it holds at most 366 days (the
      // first is DTSTART), else one a year.
      // 2028-04-19 is the 367th of these days from 2026, 2028-04-21 the 368th.
      {"Scattered367Days",
       2026y / January / 1,
       2028y / December / 31,
       [](year_month_day d, weekday) { return scattered(d) && d <= 2028y / April / 19; },
       never,
       {"RDATE"}},
      {"Scattered368Days",
       2026y / January / 1,
       2028y / December / 31,
       [](year_month_day d, weekday) { return scattered(d) && d <= 2028y / April / 21; },
       never,
       {"RDATE", "RDATE", "RDATE"}},
      {"ScatteredOverTheSecondRule",
       2026y / January / 1,
       2031y / December / 31,
       [](year_month_day d, weekday) { return day_of(d) == 1; },
       [](year_month_day d, weekday) { return scattered(d); },
       {"FREQ=MONTHLY;BYMONTHDAY=1", "RDATE", "RDATE", "RDATE", "RDATE", "RDATE", "RDATE"}},
      // Each year of the same rule: every day of the even years.
      {"EveryDayOfTheEvenYears", 2000y / January / 1, 2009y / December / 31,
       [](year_month_day d, weekday) { return static_cast<int>(d.year()) % 2 == 0; }, never,
       times(5, "FREQ=DAILY")},
  };
  return cases;
}

std::vector<std::string> event_texts(const std::vector<Recurrence>& events) {
  std::vector<std::string> texts;
  texts.reserve(events.size());
  for (const Recurrence& event : events) {
    texts.push_back(event.rule ? rule_text(*event.rule) : "RDATE");
  }
  return texts;
}

class DescribeUnion : public ::testing::TestWithParam<UnionCase> {};

// The events the union calls for, each within the bound on listed days, and
// together the union, no day twice.
TEST_P(DescribeUnion, SplitsIntoEventsWithinTheBound) {
  const UnionDays days = days_of(GetParam());
  const std::vector<Recurrence> events = describe_union(days.first, days.second);
  EXPECT_EQ(event_texts(events), GetParam().events);
  std::vector<sys_days> shown;
  for (const Recurrence& event : events) {
    EXPECT_LE(event.rdates.size(), max_listed_days);
    EXPECT_LE(event.exdates.size(), max_listed_days);
    const std::vector<sys_days> its_days = testing::recurrence_days(event);
    EXPECT_LE(event.exdates.size(), max_exdates(its_days.size()));
    shown.insert(shown.end(), its_days.begin(), its_days.end());
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_TRUE(same_days(shown, days.all));
}

INSTANTIATE_TEST_SUITE_P(DaySets, DescribeUnion, ::testing::ValuesIn(union_cases()),
                         testing::CaseName{});

#ifdef DOKET_HAVE_LIBICAL

// DTSTART as a DATE, or as a floating DATE-TIME, as the exporter writes
// untimed and timed entries.
enum class ValueType { date, floating };

std::string value_of(sys_days day, ValueType type) {
  return type == ValueType::date ? testing::date_value(day)
                                 : format_local_date_time(year_month_day{day}, 9, 30);
}

std::vector<std::string> values_of(const std::vector<sys_days>& days, ValueType type) {
  std::vector<std::string> values;
  values.reserve(days.size());
  for (const sys_days day : days) values.push_back(value_of(day, type));
  return values;
}

std::string calendar_of(const std::vector<Recurrence>& events, ValueType type) {
  std::string text;
  IcsWriter ics([&text](std::string_view lines) { text.append(lines); });
  const std::string value_param = type == ValueType::date ? ";VALUE=DATE" : "";
  ics.begin("VCALENDAR");
  ics.property("VERSION", "2.0");
  ics.property("PRODID", "-//doket//recurrence test//EN");
  for (std::size_t k = 0; k < events.size(); ++k) {
    const Recurrence& recurrence = events[k];
    ics.begin("VEVENT");
    ics.property("UID", "test-" + std::to_string(k) + "@doket");
    ics.property("DTSTAMP", "20260101T000000Z");
    ics.property("DTSTART" + value_param, value_of(recurrence.start, type));
    if (recurrence.rule) {
      ics.property("RRULE", rrule_value(*recurrence.rule, value_of(recurrence.until, type)));
    }
    ics.list_property("EXDATE" + value_param, values_of(recurrence.exdates, type));
    ics.list_property("RDATE" + value_param, values_of(recurrence.rdates, type));
    ics.text_property("SUMMARY", "test");
    ics.end("VEVENT");
  }
  ics.end("VCALENDAR");
  ics.flush();
  return text;
}

// The days on which libical has the calendar's events occur, ascending, a
// day as often as events fall on it.
std::vector<sys_days> libical_days(const std::string& calendar_text) {
  const std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> calendar{
      icalparser_parse_string(calendar_text.c_str()), icalcomponent_free};
  if (!calendar) return {};
  std::vector<sys_days> days;
  for (icalcomponent* event =
           icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
       event != nullptr;
       event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
    // Wider than any set, so that libical's days past UNTIL would show.
    icalcomponent_foreach_recurrence(
        event, icaltime_from_string("18000101T000000"), icaltime_from_string("23000101T000000"),
        [](icalcomponent*, icaltime_span* span, void* data) {
          // Floating times read as UTC: the day is the span's start, rounded down.
          static_cast<std::vector<sys_days>*>(data)->push_back(
              floor<std::chrono::days>(sys_seconds{seconds{span->start}}));
        },
        &days);
  }
  std::sort(days.begin(), days.end());
  return days;
}

class DescribeDaysForLibical : public ::testing::TestWithParam<std::tuple<DaySetCase, ValueType>> {
};

TEST_P(DescribeDaysForLibical, LibicalExpandsTheCalendarToTheSet) {
  const auto& [day_set, type] = GetParam();
  const std::vector<sys_days> days = days_of(day_set);
  const std::string calendar = calendar_of({describe_days(days)}, type);
  EXPECT_TRUE(same_days(libical_days(calendar), days)) << calendar.substr(0, 2000);
}

std::vector<DaySetCase> libical_cases() {
  std::vector<DaySetCase> cases = day_set_cases();
  std::erase_if(cases, [](const DaySetCase& c) { return c.too_many_rdates_for_libical; });
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    DaySets, DescribeDaysForLibical,
    ::testing::Combine(::testing::ValuesIn(libical_cases()),
                       ::testing::Values(ValueType::date, ValueType::floating)),
    [](const ::testing::TestParamInfo<std::tuple<DaySetCase, ValueType>>& test) {
      return std::get<0>(test.param).name +
             (std::get<1>(test.param) == ValueType::date ? "_Date" : "_Floating");
    });

class DescribeUnionForLibical : public ::testing::TestWithParam<std::tuple<UnionCase, ValueType>> {
};

TEST_P(DescribeUnionForLibical, LibicalExpandsTheEventsToTheUnionOnce) {
  const auto& [union_case, type] = GetParam();
  const UnionDays days = days_of(union_case);
  const std::string calendar = calendar_of(describe_union(days.first, days.second), type);
  EXPECT_TRUE(same_days(libical_days(calendar), days.all)) << calendar.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    DaySets, DescribeUnionForLibical,
    ::testing::Combine(::testing::ValuesIn(union_cases()),
                       ::testing::Values(ValueType::date, ValueType::floating)),
    [](const ::testing::TestParamInfo<std::tuple<UnionCase, ValueType>>& test) {
      return std::get<0>(test.param).name +
             (std::get<1>(test.param) == ValueType::date ? "_Date" : "_Floating");
    });

#endif

}  // namespace
}  // namespace doket
