// Whether a recurring entry's rule holds on a day.
#pragma once

#include <array>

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

// Whether the date-range rule holds today: the days rule_matches passes
// by it. It passes the others by the weekday rule.
bool date_range_holds(const RecurringRule& rule, const Today& today);

// Each of the two rules is a conjunction of tests on one field of the date
// each; these are those tests, and rule_matches is their combination: the
// date-range rule's three, or else the weekday rule's four.
enum class DateField { year, month, day, weekday };
// value: the field's byte as Today holds it (year cut to 8 bits), or the
// weekday 0 to 6. The date-range rule asks nothing of the weekday.
bool date_range_test(const RecurringRule& rule, DateField field, int value);
bool weekday_rule_test(const RecurringRule& rule, DateField field, int value);

// One rule's tests on every value of each field: the year bytes 0 to 255,
// months 1 to 12, days 1 to 31 and weekdays 0 to 6, each at its value.
struct FieldTable {
  std::array<bool, 256> year{};
  std::array<bool, 13> month{};
  std::array<bool, 32> day{};
  std::array<bool, 7> weekday{};
};
// The tables of the date-range rule's tests and of the weekday rule's, each
// filled in one call: the tests inline into its loops, which the compiler
// then runs many values at a time.
FieldTable date_range_table(const RecurringRule& rule);
FieldTable weekday_rule_table(const RecurringRule& rule);

}  // namespace doket
