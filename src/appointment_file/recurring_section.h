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
  int place = 0;             // in the section, from 1
};

// Reads the recurring section and hands each of its N entries to `each`, in
// file order, texts cut to `text_limit` characters. Throws FileError when
// the file ends before all N entries have been read.
void scan_recurring_section(ByteReader& reader,
                            const std::function<void(const RecurringEntry&)>& each,
                            std::size_t text_limit);

}  // namespace doket
