#include "schedule/rule_matching.h"

#include <algorithm>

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
      // compiler fills TabulatedRule's 256 years many at a time.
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

TabulatedRule::TabulatedRule(const RecurringRule& rule) {
  const auto fill = [&](DateField field, int first, int last) {
    for (int value = first; value <= last; ++value) {
      range_[index(field, value)] = date_range_test(rule, field, value);
      weekday_[index(field, value)] = weekday_rule_test(rule, field, value);
    }
  };
  fill(DateField::year, 0, 255);  // the year bytes, in the order the table holds them
  fill(DateField::month, 1, 12);
  fill(DateField::day, 1, 31);
  fill(DateField::weekday, 0, 6);
  for (unsigned d = 1; d <= 31; ++d) {
    const auto day = static_cast<int>(d);
    if (range_[index(DateField::day, day)]) range_days_ |= std::uint32_t{1} << d;
    if (!weekday_[index(DateField::day, day)]) continue;
    for (unsigned first_weekday = 0; first_weekday < 7; ++first_weekday) {
      const auto w = static_cast<int>((first_weekday + d - 1) % 7);
      if (weekday_[index(DateField::weekday, w)]) {
        weekday_rule_days_[first_weekday] |= std::uint32_t{1} << d;
      }
    }
  }
}

TabulatedRule::MonthTests TabulatedRule::can_hold() const {
  MonthTests holds;
  for (int m = 1; m <= 12; ++m) {
    holds.date_range = holds.date_range || range_[index(DateField::month, m)];
    holds.weekday = holds.weekday || weekday_[index(DateField::month, m)];
  }
  holds.date_range = holds.date_range && range_days_ != 0;
  holds.weekday = holds.weekday && std::any_of(weekday_rule_days_.begin(), weekday_rule_days_.end(),
                                               [](std::uint32_t days) { return days != 0; });
  return holds;
}

bool rule_matches(const RecurringRule& rule, const Today& today) {
  return either_rule_holds(
      today, [&](DateField f, int v) { return date_range_test(rule, f, v); },
      [&](DateField f, int v) { return weekday_rule_test(rule, f, v); });
}

}  // namespace doket
