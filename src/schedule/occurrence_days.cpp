#include "schedule/occurrence_days.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "schedule/rule_matching.h"
#include "schedule/today.h"

namespace doket {

using namespace std::chrono;

std::vector<sys_days> occurrence_days(const RecurringRule& rule, DayRange range) {
  const TabulatedRule tabulated(rule);
  // A month's matching days depend only on what its year and month leave of
  // the two rules, its first weekday and its length: each such mask is found
  // once, by trying the rule on each day of the first month that has it.
  constexpr unsigned no_mask = 0xFFFFFFFF;  // bit 31 is never a day's
  // By the two rules' verdicts on the month, its first weekday, its length.
  constexpr std::size_t mask_kinds = std::size_t{2} * 2 * 7 * 4;
  std::array<std::uint32_t, mask_kinds> masks;
  masks.fill(no_mask);
  std::vector<sys_days> found;
  // Room for every day of the range at once: no copying as it fills.
  found.reserve(static_cast<std::size_t>((range.last - range.first).count() + 1));
  const year_month_day first{range.first};
  // Month by month from the range's first: its first day, its first
  // weekday and its length follow from the month before.
  sys_days month_start{first.year() / first.month() / 1};
  unsigned first_weekday = weekday{month_start}.c_encoding();
  for (year_month_day at{month_start}; month_start <= range.last;) {
    const int y = static_cast<int>(at.year());
    const auto m = static_cast<unsigned>(at.month());
    const unsigned length = static_cast<unsigned>((at.year() / at.month() / std::chrono::last).day());
    const TabulatedRule::MonthTests tests =
        tabulated.month_tests(static_cast<std::uint8_t>((y - 1900) & 0xFF), static_cast<int>(m));
    if (tests.date_range || tests.weekday) {
      const std::size_t kind = (tests.date_range ? 2U : 0U) + (tests.weekday ? 1U : 0U);
      std::uint32_t& mask = masks[kind * 28U + std::size_t{first_weekday} * 4U + (length - 28U)];
      if (mask == no_mask) {
        // Only the date fields matter to a rule; the weekday's name stays.
        Today today = make_today(at);
        mask = 0;
        for (unsigned d = 1; d <= length; ++d) {
          if (tabulated.matches(today)) mask |= std::uint32_t{1} << d;
          today.day = static_cast<std::int8_t>(d + 1);
          today.weekday = (today.weekday + 1) % 7;
        }
      }
      const bool whole_month = month_start >= range.first && month_start + days{length - 1} <= range.last;
      for (std::uint32_t days_left = mask; days_left != 0; days_left &= days_left - 1) {
        const sys_days date = month_start + days{std::countr_zero(days_left) - 1};
        if (whole_month || (date >= range.first && date <= range.last)) found.push_back(date);
      }
    }
    month_start += days{length};
    first_weekday = (first_weekday + length) % 7;
    at = m == 12 ? year_month_day{year{y + 1} / January / 1} : year_month_day{at.year() / month{m + 1} / 1};
  }
  return found;
}

}  // namespace doket
