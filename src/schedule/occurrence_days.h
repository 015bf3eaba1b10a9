// The days on which a recurring entry's rule holds.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "schedule/day_range.h"
#include "schedule/rule_matching.h"

namespace doket {

// A month as a rule sees it: its first day, that day's weekday (0 for
// Sunday) and its length.
struct MonthShape {
  std::chrono::year_month_day first;
  std::chrono::sys_days start;
  unsigned first_weekday = 0;
  unsigned length = 0;

  // The month that holds `day`.
  static MonthShape holding(std::chrono::sys_days day);
  [[nodiscard]] MonthShape next() const;
};

// The days of each month on which doket lists an entry with a rule, as a
// mask: bit d for day d of the month. A month's days depend only on what
// its year and month leave of the two rules, its first weekday and its
// length: each such mask is worked out once, by trying the rule on each day
// of the first month that has it.
class RuleMonths {
 public:
  explicit RuleMonths(const RecurringRule& rule) : rule_(rule) { masks_.fill(no_mask); }
  std::uint32_t days_of(const MonthShape& month);

 private:
  static constexpr std::uint32_t no_mask = 0xFFFFFFFF;  // bit 31 is never a day's
  // By the two rules' verdicts on the month, its first weekday, its length.
  static constexpr std::size_t mask_kinds = std::size_t{2} * 2 * 7 * 4;
  TabulatedRule rule_;
  std::array<std::uint32_t, mask_kinds> masks_;
};

// The days of `range` on which doket lists an entry with this rule, in
// order.
std::vector<std::chrono::sys_days> occurrence_days(const RecurringRule& rule, DayRange range);

}  // namespace doket
