// Which days of a month a RecurrenceRule yields, worked out on the month's
// day bits: a weekday's days are a pattern shifted to its first day, and
// days counted from the end are the bits turned round.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "export/bit_sets.h"
#include "export/recurrence_rule.h"
#include "export/rule_text.h"
#include "export/year_set.h"

namespace doket {

// Bit n for each bit d of days, n = length + 1 - d: the days counted from
// the end of a month of that length. Its own inverse; bits beyond the
// month's length are lost.
inline std::uint32_t from_end(std::uint32_t days, unsigned length) {
  std::uint32_t x = days;  // reversed: bit d to bit 31 - d
  x = (x >> 1 & 0x55555555U) | (x & 0x55555555U) << 1;
  x = (x >> 2 & 0x33333333U) | (x & 0x33333333U) << 2;
  x = (x >> 4 & 0x0F0F0F0FU) | (x & 0x0F0F0F0FU) << 4;
  x = (x >> 8 & 0x00FF00FFU) | (x & 0x00FF00FFU) << 8;
  x = x >> 16 | x << 16;
  return static_cast<std::uint32_t>(std::uint64_t{x} << 1 >> (31 - length)) & ~std::uint32_t{1};
}

// Bits 0, 7, 14, 21 and 28: one weekday's days, shifted to start at bit 0.
constexpr std::uint32_t weekly = 0x10204081;

// 1 + i % 7 for i from 0 to 13: how far on a weekday is, counting the day.
constexpr std::array<unsigned, 14> days_to_weekday = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7};

// The first day of the month that falls on weekday w.
inline unsigned first_on(unsigned w, const Month& month) {
  return days_to_weekday[w + 7 - month.first_weekday];
}

// The last day of the month that falls on weekday w, counted from the end
// (1 for the last day), as from_end counts.
inline unsigned last_on(unsigned w, const Month& month) {
  return days_to_weekday[month.last_weekday + 7 - w];
}

// Bits 1 to 5 for bits 0, 7, 14, 21 and 28 of days: the ordinals (first to
// fifth) of one weekday's days, as weekly has them. The product moves bit 7k
// to bit 24 + k (by its term 2^(24 - 6k)); no two of its terms meet in a
// bit, so nothing carries into the bits kept.
inline std::uint32_t ordinals_of(std::uint32_t days) {
  return static_cast<std::uint32_t>((std::uint64_t{days & weekly} * 0x01041041U) >> 23) & 0x3EU;
}

// A rule prepared for matching month by month.
struct Candidate {
  RecurrenceRule rule;
  std::size_t text_length = 0;  // of its rule_text: what choosing between rules needs
  bool by_month_day = false;
  std::uint8_t by_day = 0;  // bit w: the rule names weekday w in BYDAY

  explicit Candidate(const RecurrenceRule& r)
      : rule(r),
        text_length(rule_text_length(r)),
        by_month_day(has_by_month_day(r)),
        by_day(r.weekdays) {
    for (unsigned w = 0; w < 7; ++w) {
      if ((r.nth_weekdays[w] | r.nth_weekdays_from_end[w]) != 0) {
        by_day = static_cast<std::uint8_t>(by_day | bit(w));
      }
    }
  }
};

// How many days the rule yields beyond the days; nothing when it misses one
// of them or yields more than max_extra beyond them. Stops at the first
// month that rules it out.
std::optional<std::size_t> extra_days(const Candidate& candidate, const std::vector<Month>& months,
                                      std::size_t max_extra);

// The days the rule yields beyond the days, ascending; the months in order.
std::vector<std::chrono::sys_days> extra_day_list(const Candidate& candidate,
                                                  const std::vector<Month>& months);

}  // namespace doket
