// The days that recurrence describes, as calendar months of day bits: one
// Month for each month from the first day to the last, or one for many
// months alike, so that matching a rule takes time in the kinds of months,
// not in the days.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "schedule/year_calendar.h"

namespace doket {

// One calendar month of the span from the first day to the last, or
// `count` months alike: the same number, length, first weekday and days.
struct Month : MonthOfYear {
  std::chrono::sys_days first;  // its 1st (of one of them)
  std::uint32_t within = 0;     // bit d: day d lies from the first day to the last
  std::uint32_t days = 0;       // bit d: day d is one of the days
  std::size_t count = 1;
};

// A set of days as consecutive years (at least one day in all), with what
// describing it needs.
class YearSet {
 public:
  explicit YearSet(std::span<const YearOfDays> years);

  [[nodiscard]] std::chrono::sys_days start() const { return start_; }  // the first day
  [[nodiscard]] std::chrono::sys_days until() const { return until_; }  // the last day
  [[nodiscard]] std::size_t count() const { return count_; }

  // The months from the first day's to the last day's, those of the years
  // between grouped by kind: what a rule's matching needs. Takes time in
  // the number of years and kinds.
  [[nodiscard]] std::vector<Month> grouped_months() const;

  // Every month from the first day's to the last day's, in order.
  [[nodiscard]] std::vector<Month> months() const;

  // The days, ascending.
  [[nodiscard]] std::vector<std::chrono::sys_days> days() const;

 private:
  std::size_t days_in(const YearOfDays& y) const;

  // The first (or last) day of a year that has days.
  static std::chrono::sys_days edge_day(const YearOfDays& y, bool first);

  // Calls add(month) for the twelve months of years_[i] (those from start
  // or through until only, at the ends), each standing for `count`.
  template <class Add>
  void add_months(std::size_t i, std::size_t count, const Add& add) const;

  std::span<const YearOfDays> years_;
  mutable std::vector<std::size_t> days_of_kind_;  // days_in's, worked out once a kind
  std::optional<std::size_t> first_;               // in years_, the first year with days
  std::size_t last_ = 0;                           // and the last
  std::size_t count_ = 0;
  std::chrono::sys_days start_;
  std::chrono::sys_days until_;
};

// Whether any of the years has a day.
bool has_days(std::span<const YearOfDays> years);

// The days (ascending) as years, each of a kind of its own: the months the
// years point to, and the years.
struct DaysAsYears {
  std::vector<std::array<std::uint32_t, 12>> masks;
  std::vector<YearOfDays> years;
};
DaysAsYears years_of(std::span<const std::chrono::sys_days> days);

}  // namespace doket
