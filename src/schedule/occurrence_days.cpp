/*
 * Finds a rule's dates by walking the range month by month. occurrence_days steps a MonthShape
 * forward, gets each month's days as a bit mask from RuleMonths, and turns the bits into dates,
 * dropping those outside the range. RuleMonths keeps its masks between calls, so a later month of
 * the same kind costs a lookup.
 */
#include "schedule/occurrence_days.h"

#include <bit>

#include "schedule/today.h"

namespace doket {

using namespace std::chrono;

MonthShape MonthShape::holding(sys_days day) {
  const year_month_day date{day};
  const year_month_day first{date.year() / date.month() / 1};
  const sys_days start{first};
  return {.first = first,
          .start = start,
          .first_weekday = weekday{start}.c_encoding(),
          .length =
              static_cast<unsigned>((first.year() / first.month() / std::chrono::last).day())};
}

MonthShape MonthShape::next() const {
  // Adding a month to December wraps to January without touching the year, so the year is moved on
  // here.
  const year_month_day after = first.month() == December
                                   ? year_month_day{(first.year() + years{1}) / January / 1}
                                   : year_month_day{first.year() / (first.month() + months{1}) / 1};
  return {.first = after,
          .start = start + days{length},
          .first_weekday = (first_weekday + length) % 7,
          .length =
              static_cast<unsigned>((after.year() / after.month() / std::chrono::last).day())};
}

std::uint32_t RuleMonths::days_of(const MonthShape& month) {
  const int y = static_cast<int>(month.first.year());
  const auto m = static_cast<unsigned>(month.first.month());
  const TabulatedRule::MonthTests tests =
      rule_.month_tests(static_cast<std::uint8_t>((y - 1900) & 0xFF), static_cast<int>(m));
  if (!tests.date_range && !tests.weekday) return 0;
  const std::size_t kind = (tests.date_range ? 2U : 0U) + (tests.weekday ? 1U : 0U);
  // With both tests passed, a 31-day month starting on Saturday takes slot 3 * 28 + 6 * 4 + 3 =
  // 111, the last of 112.
  std::uint32_t& mask =
      masks_[kind * 28U + std::size_t{month.first_weekday} * 4U + (month.length - 28U)];
  if (mask == no_mask) {
    // Only the date fields matter to a rule; the weekday's name stays.
    Today today = make_today(month.first);
    // no_mask has every bit set, so it must be cleared before days are added.
    mask = 0;
    for (unsigned d = 1; d <= month.length; ++d) {
      if (rule_.matches(today)) mask |= std::uint32_t{1} << d;
      today.day = static_cast<std::int8_t>(d + 1);
      today.weekday = (today.weekday + 1) % 7;
    }
  }
  return mask;
}

std::vector<sys_days> occurrence_days(const RecurringRule& rule, DayRange range) {
  RuleMonths months(rule);
  std::vector<sys_days> found;
  // Room for every day of the range at once: no copying as it fills.
  found.reserve(static_cast<std::size_t>((range.last - range.first).count() + 1));
  for (MonthShape month = MonthShape::holding(range.first); month.start <= range.last;
       month = month.next()) {
    const bool whole_month =
        month.start >= range.first && month.start + days{month.length - 1} <= range.last;
    // Each step clears the lowest set bit, which keeps the dates ascending; bit 5 gives start plus
    // 4 days, the 5th.
    for (std::uint32_t days_left = months.days_of(month); days_left != 0;
         days_left &= days_left - 1) {
      const sys_days date = month.start + days{std::countr_zero(days_left) - 1};
      if (whole_month || (date >= range.first && date <= range.last)) found.push_back(date);
    }
  }
  return found;
}

}  // namespace doket
