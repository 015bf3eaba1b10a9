#include "schedule/rule_days.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace doket {

using namespace std::chrono;

RuleDays::RuleDays(const RecurringRule& rule)
    : range_(date_range_table(rule)), weekday_(weekday_rule_table(rule)) {
  for (unsigned d = 1; d <= 31; ++d) {
    if (range_.day[d]) range_days_ |= std::uint32_t{1} << d;
    if (!weekday_.day[d]) continue;
    for (unsigned first_weekday = 0; first_weekday < 7; ++first_weekday) {
      if (weekday_.weekday[(first_weekday + d - 1) % 7]) {
        weekday_rule_days_[first_weekday] |= std::uint32_t{1} << d;
      }
    }
  }
}

RuleDays::RuleTests RuleDays::can_hold() const {
  RuleTests holds;
  for (std::size_t m = 1; m <= 12; ++m) {
    holds.date_range = holds.date_range || range_.month[m];
    holds.weekday = holds.weekday || weekday_.month[m];
  }
  holds.date_range = holds.date_range && range_days_ != 0;
  holds.weekday = holds.weekday && std::any_of(weekday_rule_days_.begin(), weekday_rule_days_.end(),
                                               [](std::uint32_t days) { return days != 0; });
  return holds;
}

namespace {

// The calendar of each year a file can name, by its byte.
constexpr std::array<std::uint8_t, 256> calendar_of_byte = [] {
  std::array<std::uint8_t, 256> table{};
  for (int y = 0; y < 256; ++y) {
    table[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(calendar_of(year{1900 + y}));
  }
  return table;
}();

const std::array<MonthOfYear, 12>& months_of(year y) {
  return months_of_calendar[calendar_of_byte[RuleDays::year_byte(y)]];
}

// The days of a month from the range's first to its last, as bits.
std::uint32_t days_within(const MonthOfYear& month, sys_days month_first, DayRange range) {
  const auto from_day = std::max<days::rep>((range.first - month_first).count() + 1, 1);
  const auto through_day = std::min<days::rep>((range.last - month_first).count() + 1,
                                               static_cast<days::rep>(month.length));
  if (from_day > through_day) return 0;
  return days_through(static_cast<unsigned>(through_day)) &
         ~days_through(static_cast<unsigned>(from_day - 1));
}

// The years of the range from the first in which either rule can hold to
// the last, as [from, through]; from > through when there is none.
std::pair<year, year> years_with_days(const RuleDays& rule_days, DayRange range) {
  const RuleDays::RuleTests can_hold = rule_days.can_hold();
  const auto may_have_days = [&](year y) {
    const RuleDays::RuleTests tests = rule_days.year_tests(RuleDays::year_byte(y));
    return (tests.date_range && can_hold.date_range) || (tests.weekday && can_hold.weekday);
  };
  const year last_year = year_month_day{range.last}.year();
  year from = year_month_day{range.first}.year();
  while (from <= last_year && !may_have_days(from)) ++from;
  year through = last_year;
  while (through >= from && !may_have_days(through)) --through;
  return {from, through};
}

}  // namespace

RuleYears::Masks& RuleYears::make_masks(const RuleDays& rule_days, year y) {
  Masks& made = masks_.emplace_back();
  const std::array<MonthOfYear, 12>& months = months_of(y);
  for (unsigned m = 0; m < 12; ++m) {
    const MonthDays days = rule_days.month_days(y, months[m]);
    made.all[m] = days.all;
    made.by_date_range[m] = days.by_date_range;
    made.by_weekday_rule[m] = days.all & ~days.by_date_range;
  }
  return made;
}

RuleYears::Parts RuleYears::parts_of(const Masks& masks) const {
  return {or_shared(masks.all), or_shared(masks.by_date_range), or_shared(masks.by_weekday_rule)};
}

RuleYears::RuleYears(const RecurringRule& rule, DayRange range) {
  const RuleDays rule_days(rule);
  // A whole year's days follow from the two rules' verdicts on the year, the
  // weekday of its 1 January and whether it is leap: 56 kinds at most. The
  // range's first and last years, when the range cuts them, are kinds of
  // their own.
  constexpr std::size_t whole_year_kinds = 4 * calendars;
  std::array<Parts, whole_year_kinds> of_kind{};
  const year first_year = year_month_day{range.first}.year();
  const year last_year = year_month_day{range.last}.year();
  // Only the years from the first in which either rule can hold to the last
  // are kept: the others have no days, and most rules hold in a few years of
  // the range only.
  const auto [from, through] = years_with_days(rule_days, range);
  const auto years = static_cast<std::size_t>((through - from).count() + 1);
  all.resize(years);
  by_date_range.resize(years);
  by_weekday_rule.resize(years);
  // A year makes masks once at most: with room for as many the masks never
  // move, and the years can point to them.
  masks_.reserve(years);
  for (std::size_t i = 0; i < years; ++i) {
    const year y = from + std::chrono::years{static_cast<int>(i)};
    const std::uint8_t of_year = RuleDays::year_byte(y);
    const RuleDays::RuleTests tests = rule_days.year_tests(of_year);
    const std::size_t kind =
        ((tests.date_range ? 2U : 0U) + (tests.weekday ? 1U : 0U)) * calendars +
        calendar_of_byte[of_year];
    Parts parts = of_kind[kind];
    std::size_t year_kind = kind;
    if ((y == first_year && range.first != sys_days{y / January / 1}) ||
        (y == last_year && range.last != sys_days{y / December / 31})) {
      // Cut to the range.
      Masks& cut = make_masks(rule_days, y);
      const sys_days new_year{y / January / 1};
      const std::array<MonthOfYear, 12>& months = months_of(y);
      for (unsigned m = 0; m < 12; ++m) {
        const std::uint32_t keep =
            days_within(months[m], new_year + days{months[m].first_day}, range);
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
                                  : parts_of(make_masks(rule_days, y));
    }
    all[i] = {y, year_kind, parts[0]};
    by_date_range[i] = {y, year_kind, parts[1]};
    by_weekday_rule[i] = {y, year_kind, parts[2]};
  }
}

const RuleYears::Months* RuleYears::or_shared(const Months& months) const {
  return months == no_days_ ? &no_days_ : &months;
}

bool RuleYears::empty() const {
  return std::all_of(all.begin(), all.end(),
                     [this](const YearOfDays& y) { return y.months == &no_days_; });
}

std::vector<sys_days> days_of(std::span<const YearOfDays> years) {
  std::vector<sys_days> found;
  for (const YearOfDays& y : years) {
    const std::array<std::uint32_t, 12>& masks = *y.months;
    if (std::all_of(masks.begin(), masks.end(), [](std::uint32_t m) { return m == 0; })) continue;
    for_each_month(y.year, [&](const MonthOfYear& month, sys_days first) {
      for (std::uint32_t left = masks[month.number - 1]; left != 0; left &= left - 1) {
        found.push_back(first + days{std::countr_zero(left) - 1});
      }
    });
  }
  return found;
}

}  // namespace doket
