#include "appointment_file/recurring_section.h"

#include <string>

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
      return (rule.first_year == 0xFF || year >= rule.first_year) && year <= rule.last_year &&
             fits_pattern(byte, rule.year_pattern);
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
  fill(DateField::year, -128, 127);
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

namespace {

RecurringRule read_rule(ByteReader& reader) {
  RecurringRule rule;
  rule.year_pattern = reader.u8();
  rule.month_pattern = reader.u8();
  rule.day_pattern = reader.u8();
  rule.weekday_pattern = reader.u8();
  rule.first_year = reader.u8();
  rule.first_month = reader.u8();
  rule.first_day = reader.u8();
  rule.last_year = reader.u8();
  rule.last_month = reader.u8();
  rule.last_day = reader.u8();
  return rule;
}

}  // namespace

bool rule_matches(const RecurringRule& rule, const Today& today) {
  return either_rule_holds(
      today, [&](DateField f, int v) { return date_range_test(rule, f, v); },
      [&](DateField f, int v) { return weekday_rule_test(rule, f, v); });
}

void scan_recurring_section(ByteReader& reader,
                            const std::function<void(const RecurringEntry&)>& each,
                            std::size_t text_limit) {
  const std::uint64_t start = reader.offset();
  std::string field = "the recurring section's entry count";
  try {
    reader.skip(1 + 2);  // lead byte, two bytes
    const auto count = static_cast<std::int16_t>(reader.u16());
    for (std::int16_t i = 0; i < count; ++i) {
      field = "recurring entry " + std::to_string(i + 1) + " of " + std::to_string(count);
      RecurringEntry entry;
      entry.offset = reader.offset();
      entry.place = i + 1;
      reader.skip(1 + 2);  // flags, two bytes
      entry.hour = static_cast<std::int8_t>(reader.u8());
      entry.minute = static_cast<std::int8_t>(reader.u8());
      reader.skip(2);
      entry.rule = read_rule(reader);
      entry.text = reader.text(text_limit);
      each(entry);
    }
  } catch (const FileError& fault) {
    throw fault.of(field + " (the section starts at byte " + std::to_string(start) + ")");
  }
}

void scan_recurring_section(ByteReader& reader, const Today& today, DayList& list) {
  scan_recurring_section(
      reader,
      [&](const RecurringEntry& entry) {
        if (!entry.text.empty() && rule_matches(entry.rule, today)) {
          list.add_entry(entry.hour, entry.minute, entry.text);
        }
      },
      max_text_length);
}

}  // namespace doket
