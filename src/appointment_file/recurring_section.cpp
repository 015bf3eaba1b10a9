/*
 * Decodes the section in one forward pass over the caller's reader, handing each entry on before
 * reading the next, so entries ahead of a fault have already been delivered when it is thrown.
 */
#include "appointment_file/recurring_section.h"

#include <string>

namespace doket {

namespace {

// The reads must stay in stored order, since each takes the reader's next byte.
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

void scan_recurring_section(ByteReader& reader,
                            const std::function<void(const RecurringEntry&)>& each,
                            std::size_t text_limit) {
  const std::uint64_t start = reader.offset();
  // Set anew before each entry's reads, so that the catch can name what was being read.
  std::string field = "the recurring section's entry count";
  try {
    reader.skip(1 + 2);  // lead byte, two bytes
    // Signed: a stored FFFFh becomes -1 and the loop runs no times.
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

}  // namespace doket
