// The recurring section, which begins right after the end marker's day byte.
//
//   1 byte    lead byte (not looked at)
//   2 bytes   not looked at
//   2 bytes   entry count N, signed
//   N recurring entries, each:
//     0   1   flags (not looked at)
//     1   2   not looked at
//     3   1   hour
//     4   1   minute
//     5   2   not looked at
//     7   10  RecurringRule
//     17  ... NUL-terminated text
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "appointment_file/byte_reader.h"
#include "schedule/day_list.h"
#include "schedule/today.h"

namespace doket {

// The repetition rule of a recurring entry, as stored. Years count from 1900.
struct RecurringRule {
  std::uint8_t year_pattern = 0;
  std::uint8_t month_pattern = 0;
  std::uint8_t day_pattern = 0;  // also the week number of the weekday rule
  std::uint8_t weekday_pattern = 0;
  std::uint8_t first_year = 0;
  std::uint8_t first_month = 0;
  std::uint8_t first_day = 0;
  std::uint8_t last_year = 0;
  std::uint8_t last_month = 0;
  std::uint8_t last_day = 0;
};

struct RecurringEntry {
  std::int8_t hour = 0;
  std::int8_t minute = 0;
  RecurringRule rule;
  std::string text;          // cut to the scan's text limit; may be empty
  std::uint64_t offset = 0;  // where the entry starts in the file
};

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

// Reads the recurring section and hands each of its N entries to `each`, in
// file order, texts cut to `text_limit` characters. Throws FileError when
// the file ends before all N entries have been read.
void scan_recurring_section(ByteReader& reader,
                            const std::function<void(const RecurringEntry&)>& each,
                            std::size_t text_limit);

// Appends each entry whose rule matches today and whose text is not empty,
// texts cut to max_text_length.
void scan_recurring_section(ByteReader& reader, const Today& today, DayList& list);

}  // namespace doket
