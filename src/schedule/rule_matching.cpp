#include "schedule/rule_matching.h"

#include <cstddef>

namespace doket {

namespace {

// Subset test: every bit set in the value is set in the pattern.
bool fits_pattern(std::int8_t value, std::uint8_t pattern) {
  const auto bits = static_cast<std::uint8_t>(value);
  return (bits & pattern) == bits;
}

std::int8_t as_signed(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }

// The byte read as a signed 8-bit number, widened.
int signed_value(std::uint8_t byte) { return byte < 0x80 ? byte : byte - 256; }

}  // namespace

bool date_range_test(const RecurringRule& rule, DateField field, int value) {
  const auto byte = static_cast<std::int8_t>(value);
  switch (field) {
    case DateField::year: {
      // Years 1900 to 2155 compare unsigned; a first year of FFh passes all.
      const auto year = static_cast<std::uint8_t>(byte);
      // Bitwise operators, not logical ones: without branches the
      // compiler fills a FieldTable's 256 years many at a time.
      const bool from_first = (rule.first_year == 0xFF) | (year >= rule.first_year);
      const bool through_last = year <= rule.last_year;
      const bool fits = fits_pattern(byte, rule.year_pattern);
      return from_first & through_last & fits;
    }
    case DateField::month:
      return byte >= as_signed(rule.first_month) && byte <= as_signed(rule.last_month) &&
             fits_pattern(byte, rule.month_pattern);
    case DateField::day:
      return byte >= as_signed(rule.first_day) && byte <= as_signed(rule.last_day) &&
             fits_pattern(byte, rule.day_pattern);
    case DateField::weekday:
      return true;
  }
  return false;
}

// The weekday test widens the pattern with its sign. The week test is "in
// week n or later": the day is at least 7 * (n - 1), n read signed, so a
// week number of 1 or less (80h to FFh included) passes every day.
bool weekday_rule_test(const RecurringRule& rule, DateField field, int value) {
  switch (field) {
    case DateField::year:
      return fits_pattern(static_cast<std::int8_t>(value), rule.year_pattern);
    case DateField::month:
      return fits_pattern(static_cast<std::int8_t>(value), rule.month_pattern);
    case DateField::weekday:
      return (value & signed_value(rule.weekday_pattern)) == value;
    case DateField::day:
      return value >= 7 * (signed_value(rule.day_pattern) - 1);
  }
  return false;
}

namespace {

// test(field, value) on every value of each field.
template <class Test>
FieldTable table_of(const Test& test) {
  FieldTable table;
  for (int y = 0; y <= 255; ++y) {
    table.year[static_cast<std::size_t>(y)] = test(DateField::year, y);
  }
  for (int m = 1; m <= 12; ++m) {
    table.month[static_cast<std::size_t>(m)] = test(DateField::month, m);
  }
  for (int d = 1; d <= 31; ++d) {
    table.day[static_cast<std::size_t>(d)] = test(DateField::day, d);
  }
  for (int w = 0; w < 7; ++w) {
    table.weekday[static_cast<std::size_t>(w)] = test(DateField::weekday, w);
  }
  return table;
}

}  // namespace

FieldTable date_range_table(const RecurringRule& rule) {
  return table_of([&rule](DateField field, int value) {
    return date_range_test(rule, field, value);
  });
}

FieldTable weekday_rule_table(const RecurringRule& rule) {
  return table_of([&rule](DateField field, int value) {
    return weekday_rule_test(rule, field, value);
  });
}

bool date_range_holds(const RecurringRule& rule, const Today& today) {
  return date_range_test(rule, DateField::year, today.year) &&
         date_range_test(rule, DateField::month, today.month) &&
         date_range_test(rule, DateField::day, today.day);
}

bool rule_matches(const RecurringRule& rule, const Today& today) {
  return date_range_holds(rule, today) ||
         (weekday_rule_test(rule, DateField::year, today.year) &&
          weekday_rule_test(rule, DateField::month, today.month) &&
          weekday_rule_test(rule, DateField::weekday, today.weekday) &&
          weekday_rule_test(rule, DateField::day, today.day));
}

}  // namespace doket
