#include "export/year_set.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "export/bit_sets.h"
#include "schedule/year_calendar.h"

namespace doket {

namespace {

using std::chrono::sys_days;

// The days of a year's months (bit d of months[m - 1] for day d of month
// m), counted two months at a time.
std::size_t count_days(const std::array<std::uint32_t, 12>& months) {
  std::size_t count = 0;
  for (std::size_t m = 0; m < months.size(); m += 2) {
    count += count_bits(std::uint64_t{months[m]} << 32 | months[m + 1]);
  }
  return count;
}

// Calls each(month) for the twelve months of year y, days and within left
// empty.
template <class Each>
void for_each_month_of(std::chrono::year y, const Each& each) {
  for_each_month(y, [&each](const MonthOfYear& of_year, sys_days first) {
    each(Month{of_year, first});
  });
}

// Months as they are added, those alike (the same number, length, first
// weekday, days and span) as one, their counts added: years of different
// kinds share most of their months.
class AlikeMonths {
 public:
  explicit AlikeMonths(std::size_t most) {
    first_of_.fill(none);
    merged_.reserve(most);
    next_.reserve(most);
  }

  void add(const Month& month) {
    std::size_t& head = first_of_[(month.number - 1) * month_shapes + shape_of(month)];
    for (std::size_t at = head; at != none; at = next_[at]) {
      if (merged_[at].days == month.days && merged_[at].within == month.within) {
        merged_[at].count += month.count;
        return;
      }
    }
    next_.push_back(head);
    head = merged_.size();
    merged_.push_back(month);
  }

  // The months, each the first of those alike, in the order added.
  std::vector<Month> merged() && { return std::move(merged_); }

 private:
  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  // Chains of merged months by number and shape.
  std::array<std::size_t, 12 * month_shapes> first_of_{};
  std::vector<std::size_t> next_;
  std::vector<Month> merged_;
};

// What days_of_kind_ holds for a kind not yet counted.
constexpr std::size_t no_count = std::numeric_limits<std::size_t>::max();

}  // namespace

YearSet::YearSet(std::span<const YearOfDays> years) : years_(years) {
  std::size_t kinds = 0;
  for (const YearOfDays& y : years) kinds = std::max(kinds, y.kind + 1);
  days_of_kind_.assign(kinds, no_count);
  for (std::size_t i = 0; i < years.size(); ++i) {
    const std::size_t days = days_in(years[i]);
    if (days == 0) continue;
    if (!first_) first_ = i;
    last_ = i;
    count_ += days;
  }
  start_ = edge_day(years[*first_], true);
  until_ = edge_day(years[last_], false);
}

std::size_t YearSet::days_in(const YearOfDays& y) const {
  std::size_t& count = days_of_kind_[y.kind];
  if (count == no_count) count = count_days(*y.months);
  return count;
}

sys_days YearSet::edge_day(const YearOfDays& y, bool first) {
  sys_days day;
  bool found = false;
  for_each_month_of(y.year, [&](const Month& month) {
    const std::uint32_t bits = (*y.months)[month.number - 1];
    if (bits == 0 || (first && found)) return;
    day = month.first +
          std::chrono::days{(first ? std::countr_zero(bits) : 31 - std::countl_zero(bits)) - 1};
    found = true;
  });
  return day;
}

// Inline: the compiler then takes it into grouped_months and months, and
// leaves each month walk a call of its own, which costs fewer instructions
// than the other way round.
template <class Add>
inline void YearSet::add_months(std::size_t i, std::size_t count, const Add& add) const {
  if (i != *first_ && i != last_) {
    // A year between the first and the last lies whole from start to until.
    // Its days are copied: what add() stores could not change them then,
    // and they need not be read again for every month.
    for_each_month_of(years_[i].year, [&add, days = *years_[i].months, count](Month month) {
      month.days = days[month.number - 1];
      month.within = days_through(month.length);
      month.count = count;
      add(month);
    });
    return;
  }
  for_each_month_of(years_[i].year, [&](Month month) {
    month.days = (*years_[i].months)[month.number - 1];
    month.within = days_through(month.length);
    const sys_days end = month.first + std::chrono::days{month.length};
    if (end <= start_ || month.first > until_) return;
    if (month.first <= start_) {
      month.within &= ~days_through(static_cast<unsigned>((start_ - month.first).count()));
    }
    if (end > until_) {
      month.within &= days_through(static_cast<unsigned>((until_ - month.first).count()) + 1);
    }
    month.count = count;
    add(month);
  });
}

std::vector<Month> YearSet::grouped_months() const {
  AlikeMonths months(12 * (days_of_kind_.size() + 2));
  const auto add = [&months](const Month& month) { months.add(month); };
  add_months(*first_, 1, add);
  if (last_ != *first_) {
    // The years between, by kind: how many, and the first, whose months
    // stand for them all.
    struct KindYears {
      std::size_t count = 0;
      std::size_t first = 0;
    };
    std::vector<KindYears> of_kind(days_of_kind_.size());
    for (std::size_t i = *first_ + 1; i < last_; ++i) {
      KindYears& kind = of_kind[years_[i].kind];
      if (kind.count++ == 0) kind.first = i;
    }
    for (std::size_t i = *first_ + 1; i < last_; ++i) {
      const KindYears& kind = of_kind[years_[i].kind];
      if (kind.first == i) add_months(i, kind.count, add);
    }
    add_months(last_, 1, add);
  }
  return std::move(months).merged();
}

std::vector<Month> YearSet::months() const {
  std::vector<Month> months;
  months.reserve((last_ - *first_ + 1) * 12);
  for (std::size_t i = *first_; i <= last_; ++i) {
    add_months(i, 1, [&months](const Month& month) { months.push_back(month); });
  }
  return months;
}

std::vector<sys_days> YearSet::days() const {
  std::vector<sys_days> days;
  days.reserve(count_);
  for (const Month& month : months()) {
    for_each_bit(month.days,
                 [&](unsigned d) { days.push_back(month.first + std::chrono::days{d - 1}); });
  }
  return days;
}

bool has_days(std::span<const YearOfDays> years) {
  const std::array<std::uint32_t, 12>* looked_at = nullptr;
  for (const YearOfDays& y : years) {
    // A year with the months of the one before needs no second look.
    if (y.months == looked_at) continue;
    looked_at = y.months;
    if (std::any_of(y.months->begin(), y.months->end(), [](std::uint32_t m) { return m != 0; })) {
      return true;
    }
  }
  return false;
}

DaysAsYears years_of(std::span<const sys_days> days) {
  using namespace std::chrono;
  DaysAsYears result;
  if (days.empty()) return result;
  const year first = year_month_day{days.front()}.year();
  const year last = year_month_day{days.back()}.year();
  const auto count = static_cast<std::size_t>((last - first).count() + 1);
  result.masks.assign(count, {});
  std::size_t i = 0;
  sys_days next_year{(first + years{1}) / January / 1};
  for (const sys_days day : days) {
    while (day >= next_year) {
      ++i;
      next_year = sys_days{(year_month_day{next_year}.year() + years{1}) / January / 1};
    }
    const year_month_day date{day};
    result.masks[i][static_cast<unsigned>(date.month()) - 1] |=
        bit(static_cast<unsigned>(date.day()));
  }
  for (i = 0; i < count; ++i) {
    result.years.push_back({first + years{static_cast<int>(i)}, i, &result.masks[i]});
  }
  return result;
}

}  // namespace doket
