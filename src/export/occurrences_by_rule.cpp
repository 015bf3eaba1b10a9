#include "export/occurrences_by_rule.h"

#include <algorithm>
#include <array>
#include <bit>

#include "export/year_calendar.h"
#include "schedule/rule_matching.h"

namespace doket {

using namespace std::chrono;

namespace {

// The year's byte as a file holds it: years since 1900, cut to 8 bits.
std::uint8_t year_byte(year y) {
  return static_cast<std::uint8_t>((static_cast<int>(y) - 1900) & 0xFF);
}

// A rule's matching days of a month, as bits: bit d for day d.
struct MonthMasks {
  std::uint32_t all = 0;         // the rule matches day d
  std::uint32_t date_range = 0;  // the date-range rule does
};

// The masks of a month with these tests, first weekday and length.
MonthMasks month_masks(const TabulatedRule& rule, TabulatedRule::MonthTests tests,
                       unsigned first_weekday, unsigned length) {
  const TabulatedRule::MonthDays days = rule.month_days(tests, first_weekday);
  const std::uint32_t month_days = days_through(length);
  return {days.all & month_days, days.date_range & month_days};
}

// Calls each(day, by_date_range) for every day of `range` on which doket
// lists an entry with this rule, in order; by_date_range says whether the
// date-range rule lets the day through (else the weekday rule does).
template <class Each>
void for_each_occurrence(const RecurringRule& rule, DayRange range, const Each& each) {
  const TabulatedRule tabulated(rule);
  const year_month_day first{range.first};
  // Month by month from the range's first: its first day, its first
  // weekday and its length follow from the month before.
  sys_days month_start{first.year() / first.month() / 1};
  unsigned first_weekday = weekday{month_start}.c_encoding();
  for (year_month_day at{month_start}; month_start <= range.last;) {
    const int y = static_cast<int>(at.year());
    const auto m = static_cast<unsigned>(at.month());
    const unsigned length =
        static_cast<unsigned>((at.year() / at.month() / std::chrono::last).day());
    const TabulatedRule::MonthTests tests =
        tabulated.month_tests(static_cast<std::uint8_t>((y - 1900) & 0xFF), static_cast<int>(m));
    const MonthMasks mask = month_masks(tabulated, tests, first_weekday, length);
    const bool whole_month =
        month_start >= range.first && month_start + days{length - 1} <= range.last;
    for (std::uint32_t days_left = mask.all; days_left != 0; days_left &= days_left - 1) {
      const int d = std::countr_zero(days_left);
      const sys_days date = month_start + days{d - 1};
      if (whole_month || (date >= range.first && date <= range.last)) {
        each(date, (mask.date_range >> d & 1U) != 0);
      }
    }
    month_start += days{length};
    first_weekday = (first_weekday + length) % 7;
    at = m == 12 ? year_month_day{year{y + 1} / January / 1}
                 : year_month_day{at.year() / month{m + 1} / 1};
  }
}

}  // namespace

OccurrenceYears::OccurrenceYears(const RecurringRule& rule, DayRange range) {
  const TabulatedRule tabulated(rule);
  // A whole year's days follow from the two rules' verdicts on the year, the
  // weekday of its 1 January and whether it is leap: 56 kinds at most. The
  // range's first and last years, when the range cuts them, are kinds of
  // their own.
  constexpr std::size_t whole_year_kinds = 4 * calendars;
  // A kind's months for all, by_date_range and by_weekday_rule.
  using Parts = std::array<const Months*, 3>;
  const auto parts_of = [this](const Masks& masks) -> Parts {
    return {or_shared(masks.all), or_shared(masks.by_date_range), or_shared(masks.by_weekday_rule)};
  };
  std::array<Parts, whole_year_kinds> of_kind{};
  // The calendar of each year a file can name, by its byte.
  static constexpr std::array<std::uint8_t, 256> calendar_of_byte = [] {
    std::array<std::uint8_t, 256> table{};
    for (int y = 0; y < 256; ++y) {
      table[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(calendar_of(year{1900 + y}));
    }
    return table;
  }();
  const auto make_masks = [&](std::uint8_t of_year) -> Masks& {
    Masks& made = masks_.emplace_back();
    const std::array<MonthOfYear, 12>& months = months_of_calendar[calendar_of_byte[of_year]];
    for (unsigned m = 0; m < 12; ++m) {
      const TabulatedRule::MonthTests tests =
          tabulated.month_tests(of_year, static_cast<int>(m + 1));
      const MonthMasks mask =
          month_masks(tabulated, tests, months[m].first_weekday, months[m].length);
      made.all[m] = mask.all;
      made.by_date_range[m] = mask.date_range;
      made.by_weekday_rule[m] = mask.all & ~mask.date_range;
    }
    return made;
  };
  const year first_year = year_month_day{range.first}.year();
  const year last_year = year_month_day{range.last}.year();
  // Only the years from the first in which either rule can hold to the last
  // are kept: the others have no days, and most rules hold in a few years of
  // the range only.
  const TabulatedRule::MonthTests can_hold = tabulated.can_hold();
  const auto may_have_days = [&](year y) {
    const TabulatedRule::MonthTests tests = tabulated.year_tests(year_byte(y));
    return (tests.date_range && can_hold.date_range) || (tests.weekday && can_hold.weekday);
  };
  year from = first_year;
  while (from <= last_year && !may_have_days(from)) ++from;
  year through = last_year;
  while (through >= from && !may_have_days(through)) --through;
  const auto years = static_cast<std::size_t>((through - from).count() + 1);
  all.resize(years);
  by_date_range.resize(years);
  by_weekday_rule.resize(years);
  // A year makes masks once at most: with room for as many the masks never
  // move, and the years can point to them.
  masks_.reserve(years);
  for (std::size_t i = 0; i < years; ++i) {
    const year y = from + std::chrono::years{static_cast<int>(i)};
    const std::uint8_t of_year = year_byte(y);
    const TabulatedRule::MonthTests tests = tabulated.year_tests(of_year);
    const std::size_t kind =
        ((tests.date_range ? 2U : 0U) + (tests.weekday ? 1U : 0U)) * calendars +
        calendar_of_byte[of_year];
    Parts parts = of_kind[kind];
    std::size_t year_kind = kind;
    if ((y == first_year && range.first != sys_days{y / January / 1}) ||
        (y == last_year && range.last != sys_days{y / December / 31})) {
      // Cut to the range.
      Masks& cut = make_masks(of_year);
      const sys_days new_year{y / January / 1};
      const std::array<MonthOfYear, 12>& months = months_of_calendar[calendar_of_byte[of_year]];
      for (unsigned m = 0; m < 12; ++m) {
        // The month's days from the range's first to its last, counted from
        // its 1st.
        const sys_days month_first = new_year + days{months[m].first_day};
        const auto from_day = std::max<days::rep>((range.first - month_first).count() + 1, 1);
        const auto through_day = std::min<days::rep>((range.last - month_first).count() + 1,
                                                     static_cast<days::rep>(months[m].length));
        const std::uint32_t keep = from_day > through_day
                                       ? 0
                                       : days_through(static_cast<unsigned>(through_day)) &
                                             ~days_through(static_cast<unsigned>(from_day - 1));
        cut.all[m] &= keep;
        cut.by_date_range[m] &= keep;
        cut.by_weekday_rule[m] &= keep;
      }
      parts = parts_of(cut);
      year_kind = whole_year_kinds + (y == first_year ? 0U : 1U);
    } else if (parts[0] == nullptr) {
      // A year that neither rule lets through has no days to work out.
      parts = of_kind[kind] = !tests.date_range && !tests.weekday
                                  ? Parts{&no_days_, &no_days_, &no_days_}
                                  : parts_of(make_masks(of_year));
    }
    all[i] = {y, year_kind, parts[0]};
    by_date_range[i] = {y, year_kind, parts[1]};
    by_weekday_rule[i] = {y, year_kind, parts[2]};
  }
}

const OccurrenceYears::Months* OccurrenceYears::or_shared(const Months& months) const {
  return months == no_days_ ? &no_days_ : &months;
}

bool OccurrenceYears::empty() const {
  return std::all_of(all.begin(), all.end(),
                     [this](const YearOfDays& y) { return y.months == &no_days_; });
}

OccurrencesByRule occurrences_by_rule(const RecurringRule& rule, DayRange range) {
  OccurrencesByRule found;
  for_each_occurrence(rule, range, [&](sys_days day, bool by_date_range) {
    (by_date_range ? found.by_date_range : found.by_weekday_rule).push_back(day);
  });
  return found;
}

}  // namespace doket
