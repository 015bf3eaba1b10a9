// The days a recurring entry occurs on, apart by the rule that lets each
// through, as the export describes them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "export/recurrence.h"
#include "schedule/day_range.h"

namespace doket {

// The days of `range` on which doket lists an entry with this rule (as
// occurrence_days has them), apart by the rule that lets each through: the
// date-range rule, or else the weekday rule. No day is in both.
struct OccurrencesByRule {
  std::vector<std::chrono::sys_days> by_date_range;
  std::vector<std::chrono::sys_days> by_weekday_rule;
};
OccurrencesByRule occurrences_by_rule(const RecurringRule& rule, DayRange range);

// The same days year by year, for describe_union: all of them, and those of
// each rule, from the first year of the range in which either rule can hold
// to the last (none when there is no such year). The range lies within
// file_days. Takes time in those years, not their days.
class OccurrenceYears {
 public:
  OccurrenceYears(const RecurringRule& rule, DayRange range);
  OccurrenceYears(const OccurrenceYears&) = delete;
  OccurrenceYears& operator=(const OccurrenceYears&) = delete;

  // Whether the rule matches no day of the range.
  [[nodiscard]] bool empty() const;

  std::vector<YearOfDays> all;
  std::vector<YearOfDays> by_date_range;
  std::vector<YearOfDays> by_weekday_rule;

 private:
  using Months = std::array<std::uint32_t, 12>;
  struct Masks {
    Months all{};
    Months by_date_range{};
    Months by_weekday_rule{};
  };
  // These months, or no_days_ when they hold no day: years without days
  // share one, so that a look for days passes over them fast.
  const Months* or_shared(const Months& months) const;

  std::vector<Masks> masks_;  // reserved once: never moves what the years point to
  Months no_days_{};
};

}  // namespace doket
