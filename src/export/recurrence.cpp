#include "export/recurrence.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <string>

#include "export/year_calendar.h"

namespace doket {

namespace {

using std::chrono::sys_days;

constexpr std::array<std::string_view, 7> weekday_codes = {"SU", "MO", "TU", "WE",
                                                           "TH", "FR", "SA"};
// Rules list weekdays Monday first, as calendars show them.
constexpr std::array<unsigned, 7> week_order = {1, 2, 3, 4, 5, 6, 0};

constexpr std::uint16_t every_month = 0x1FFE;  // bits 1 to 12

// What the choice between descriptions counts: octets as written with DATE
// values. A day in an EXDATE or RDATE list costs its 8 digits and a comma;
// an EXDATE or RDATE line "NAME;VALUE=DATE:" and CR LF besides; a rule
// ";UNTIL=" and a date besides its own text.
constexpr std::size_t cost_per_date = 9;
constexpr std::size_t cost_of_date_line = 19;
constexpr std::size_t cost_of_until = 15;

bool has(std::uint32_t bits, unsigned n) { return (bits >> n & 1U) != 0; }

constexpr std::uint32_t bit(unsigned n) { return std::uint32_t{1} << n; }

// The number of bits set. Where the target has an instruction for it
// (__POPCNT__), std::popcount is that instruction; without one it is a call
// into the compiler's library that costs more than the rest of a month's
// matching, and these shifts and adds, a few bits at a time, are cheaper.
unsigned count_bits(std::uint32_t bits) {
#ifdef __POPCNT__
  return static_cast<unsigned>(std::popcount(bits));
#else
  bits -= bits >> 1 & 0x55555555U;                          // pairs
  bits = (bits & 0x33333333U) + (bits >> 2 & 0x33333333U);  // fours
  bits = (bits + (bits >> 4)) & 0x0F0F0F0FU;                // bytes
  return (bits * 0x01010101U) >> 24;                        // their sum, in the top byte
#endif
}

// The same for 64 bits, which costs no more.
unsigned count_bits(std::uint64_t bits) {
#ifdef __POPCNT__
  return static_cast<unsigned>(std::popcount(bits));
#else
  bits -= bits >> 1 & 0x5555555555555555U;
  bits = (bits & 0x3333333333333333U) + (bits >> 2 & 0x3333333333333333U);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FU;
  return static_cast<unsigned>((bits * 0x0101010101010101U) >> 56);
#endif
}

// The days of a year's months (bit d of months[m - 1] for day d of month
// m), counted two months at a time.
std::size_t count_days(const std::array<std::uint32_t, 12>& months) {
  std::size_t count = 0;
  for (std::size_t m = 0; m < months.size(); m += 2) {
    count += count_bits(std::uint64_t{months[m]} << 32 | months[m + 1]);
  }
  return count;
}

template <class Bits, class Visit>
void for_each_bit(Bits bits, Visit visit) {
  auto rest = static_cast<std::uint32_t>(bits);
  while (rest != 0) {
    visit(static_cast<unsigned>(std::countr_zero(rest)));
    rest &= rest - 1;
  }
}

bool has_ordinals(const RecurrenceRule& rule) {
  const auto any = [](const std::array<std::uint8_t, 7>& ordinals) {
    return std::any_of(ordinals.begin(), ordinals.end(), [](std::uint8_t n) { return n != 0; });
  };
  return any(rule.nth_weekdays) || any(rule.nth_weekdays_from_end);
}

bool has_by_day(const RecurrenceRule& rule) { return rule.weekdays != 0 || has_ordinals(rule); }

bool has_by_month_day(const RecurrenceRule& rule) {
  return rule.month_days != 0 || rule.month_days_from_end != 0;
}

// One calendar month of the span from the first day to the last, or
// `count` months alike: the same number, length, first weekday and days.
struct Month {
  sys_days first;              // its 1st (of one of them)
  std::uint32_t within = 0;    // bit d: day d lies from the first day to the last
  std::uint32_t days = 0;      // bit d: day d is one of the days
  unsigned number = 0;         // 1 to 12
  unsigned length = 0;         // 28 to 31
  unsigned first_weekday = 0;  // of its 1st, 0 = Sunday
  unsigned last_weekday = 0;   // of its last day
  std::size_t count = 1;
};

// Months of one shape, the same first weekday and length, have each weekday
// on the same days: whatever follows from a day and its weekday is the same
// in all of them. There are 28 shapes.
constexpr std::size_t shapes = std::size_t{7} * 4;
std::size_t shape_of(const Month& month) { return month.first_weekday * 4 + (month.length - 28); }

// Calls each(month) for the twelve months of year y, days and within left
// empty, with one calendar conversion for the year: conversions month by
// month would cost more than the rest of a month's work.
template <class Each>
void for_each_month(std::chrono::year y, const Each& each) {
  using namespace std::chrono;
  const sys_days new_year{y / January / 1};
  const std::array<MonthOfYear, 12>& calendar = months_of_calendar[calendar_of(y)];
  Month month;
  for (unsigned m = 1; m <= 12; ++m) {
    const MonthOfYear& of_year = calendar[m - 1];
    month.first = new_year + days{of_year.first_day};
    month.number = m;
    month.length = of_year.length;
    month.first_weekday = of_year.first_weekday;
    month.last_weekday = of_year.last_weekday;
    each(month);
  }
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
    std::size_t& head = first_of_[(month.number - 1) * shapes + shape_of(month)];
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
  std::array<std::size_t, 12 * shapes> first_of_{};
  std::vector<std::size_t> next_;
  std::vector<Month> merged_;
};

// A set of days as consecutive years, with what describing it needs.
class YearSet {
 public:
  explicit YearSet(std::span<const YearOfDays> years) : years_(years) {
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

  [[nodiscard]] sys_days start() const { return start_; }
  [[nodiscard]] sys_days until() const { return until_; }
  [[nodiscard]] std::size_t count() const { return count_; }

  // The months from the first day's to the last day's, those of the years
  // between grouped by kind: what a rule's matching needs. Takes time in
  // the number of years and kinds.
  [[nodiscard]] std::vector<Month> grouped_months() const {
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

  // Every month from the first day's to the last day's, in order.
  [[nodiscard]] std::vector<Month> months() const {
    std::vector<Month> months;
    months.reserve((last_ - *first_ + 1) * 12);
    for (std::size_t i = *first_; i <= last_; ++i) {
      add_months(i, 1, [&months](const Month& month) { months.push_back(month); });
    }
    return months;
  }

  // The days, ascending.
  [[nodiscard]] std::vector<sys_days> days() const {
    std::vector<sys_days> days;
    days.reserve(count_);
    for (const Month& month : months()) {
      for_each_bit(month.days,
                   [&](unsigned d) { days.push_back(month.first + std::chrono::days{d - 1}); });
    }
    return days;
  }

 private:
  static constexpr std::size_t no_count = std::numeric_limits<std::size_t>::max();

  std::size_t days_in(const YearOfDays& y) const {
    std::size_t& count = days_of_kind_[y.kind];
    if (count == no_count) count = count_days(*y.months);
    return count;
  }

  // The first (or last) day of a year that has days.
  static sys_days edge_day(const YearOfDays& y, bool first) {
    using namespace std::chrono;
    sys_days day;
    bool found = false;
    for_each_month(y.year, [&](const Month& month) {
      const std::uint32_t bits = (*y.months)[month.number - 1];
      if (bits == 0 || (first && found)) return;
      day = month.first +
            std::chrono::days{(first ? std::countr_zero(bits) : 31 - std::countl_zero(bits)) - 1};
      found = true;
    });
    return day;
  }

  // Calls add(month) for the twelve months of years_[i] (those from start
  // or through until only, at the ends), each standing for `count`.
  template <class Add>
  void add_months(std::size_t i, std::size_t count, const Add& add) const {
    if (i != *first_ && i != last_) {
      // A year between the first and the last lies whole from start to until.
      // Its days are copied: what add() stores could not change them then,
      // and they need not be read again for every month.
      for_each_month(years_[i].year, [&add, days = *years_[i].months, count](Month month) {
        month.days = days[month.number - 1];
        month.within = days_through(month.length);
        month.count = count;
        add(month);
      });
      return;
    }
    for_each_month(years_[i].year, [&](Month month) {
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

  std::span<const YearOfDays> years_;
  mutable std::vector<std::size_t> days_of_kind_;
  std::optional<std::size_t> first_;
  std::size_t last_ = 0;
  std::size_t count_ = 0;
  sys_days start_;
  sys_days until_;
};

// The days as years, each of a kind of its own.
struct DaysAsYears {
  std::vector<std::array<std::uint32_t, 12>> masks;
  std::vector<YearOfDays> years;
};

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

// Bit n for each bit d of days, n = length + 1 - d: the days counted from
// the end of a month of that length. Its own inverse; bits beyond the
// month's length are lost.
std::uint32_t from_end(std::uint32_t days, unsigned length) {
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
unsigned first_on(unsigned w, const Month& month) {
  return days_to_weekday[w + 7 - month.first_weekday];
}

// The last day of the month that falls on weekday w, counted from the end
// (1 for the last day), as from_end counts.
unsigned last_on(unsigned w, const Month& month) {
  return days_to_weekday[month.last_weekday + 7 - w];
}

// Bits 1 to 5 for bits 0, 7, 14, 21 and 28 of days: the ordinals (first to
// fifth) of one weekday's days, as weekly has them. The product moves bit 7k
// to bit 24 + k (by its term 2^(24 - 6k)); no two of its terms meet in a
// bit, so nothing carries into the bits kept.
std::uint32_t ordinals_of(std::uint32_t days) {
  return static_cast<std::uint32_t>((std::uint64_t{days & weekly} * 0x01041041U) >> 23) & 0x3EU;
}

// The inverse: bit 7(n - 1) for each bit n, 1 to 5, of ordinals. The product
// copies bit k to bits k + 6j, and of those only j = k is a multiple of 7.
std::uint32_t days_of_ordinals(std::uint32_t ordinals) {
  return ((ordinals >> 1 & 0x1FU) * 0x01041041U) & weekly;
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

  // The days of a month of this shape that pass the rule's month-day and
  // weekday filters, as bits, bits beyond its length included.
  [[nodiscard]] std::uint32_t named_days(const Month& month) const {
    std::uint32_t days = days_through(31);
    if (by_month_day) {
      days &= rule.month_days | from_end(rule.month_days_from_end, month.length);
    }
    if (by_day != 0) {
      // Days named from the end are gathered counted from the end, and
      // turned round once. Days beyond the month's length may be named:
      // a month's `within` leaves them out.
      std::uint32_t named = 0;
      std::uint32_t named_from_end = 0;
      for (unsigned weekdays = by_day; weekdays != 0; weekdays &= weekdays - 1) {
        const auto w = static_cast<unsigned>(std::countr_zero(weekdays));
        const unsigned first = first_on(w, month);
        if (has(rule.weekdays, w)) named |= weekly << first;
        named |= days_of_ordinals(rule.nth_weekdays[w]) << first;
        named_from_end |= days_of_ordinals(rule.nth_weekdays_from_end[w]) << last_on(w, month);
      }
      days &= named | from_end(named_from_end, month.length);
    }
    return days;
  }
};

// A candidate's yielded days month by month, its named_days worked out once
// a shape: matching meets the same few shapes month after month.
class Yield {
 public:
  explicit Yield(const Candidate& candidate) : candidate_(candidate) {}

  // The days of month the rule yields from the first day to the last, as
  // bits.
  std::uint32_t days(const Month& month) {
    const RecurrenceRule& rule = candidate_.rule;
    if (rule.months != 0 && !has(rule.months, month.number)) return 0;
    const std::size_t shape = shape_of(month);
    if (!has(known_, static_cast<unsigned>(shape))) {
      named_[shape] = candidate_.named_days(month);
      known_ |= bit(static_cast<unsigned>(shape));
    }
    return month.within & named_[shape];
  }

 private:
  const Candidate& candidate_;
  std::array<std::uint32_t, shapes> named_{};
  std::uint32_t known_ = 0;  // bit s: named_[s] is worked out
};

// How many days the rule yields beyond the days; nothing when it misses one
// of them or yields more than max_extra beyond them. Stops at the first
// month that rules it out.
std::optional<std::size_t> extra_days(const Candidate& candidate, const std::vector<Month>& months,
                                      std::size_t max_extra) {
  Yield yield(candidate);
  std::size_t extra = 0;
  for (const Month& month : months) {
    const std::uint32_t yielded = yield.days(month);
    if ((month.days & ~yielded) != 0) return std::nullopt;
    const std::uint32_t beyond = yielded & ~month.days;
    if (beyond == 0) continue;  // as in most months when the rule fits
    extra += month.count * count_bits(beyond);
    if (extra > max_extra) return std::nullopt;
  }
  return extra;
}

std::vector<sys_days> extra_day_list(const Candidate& candidate, const std::vector<Month>& months) {
  Yield yield(candidate);
  std::vector<sys_days> extra;
  for (const Month& month : months) {
    for_each_bit(yield.days(month) & ~month.days,
                 [&](unsigned d) { extra.push_back(month.first + std::chrono::days{d - 1}); });
  }
  return extra;
}

// The filters that the days pass, each the union of what the days show:
// every filter a rule for the days could have.
struct Traits {
  RecurrenceRule all;  // each day counted both from its month's start and end
  // Month days for rules such as BYMONTHDAY=1,-1: days in the last week of
  // their month counted from its end, the others from its start.
  std::uint32_t early_month_days = 0;
  std::uint32_t late_month_days_from_end = 0;

  friend bool operator==(const Traits&, const Traits&) = default;
};

// The traits of every day of every month: filters that pass every day.
constexpr Traits every_day = [] {
  Traits traits;
  traits.all.months = every_month;
  traits.all.month_days = days_through(31);
  traits.all.month_days_from_end = days_through(31);
  traits.all.weekdays = 0x7F;
  traits.all.nth_weekdays.fill(0x3E);
  traits.all.nth_weekdays_from_end.fill(0x3E);
  traits.early_month_days = days_through(31 - 7);
  traits.late_month_days_from_end = days_through(7);
  return traits;
}();

// Notes what days of a month (bits; days_from_end the same counted from
// its end) show of their weekdays in all: which weekdays they fall on, and
// which of those weekdays' ordinals they are.
void note_weekdays(RecurrenceRule& all, std::uint32_t days, std::uint32_t days_from_end,
                   const Month& month) {
  const auto note = [&all](unsigned w, unsigned nth, unsigned nth_from_end) {
    all.weekdays = static_cast<std::uint8_t>(all.weekdays | bit(w));
    all.nth_weekdays[w] = static_cast<std::uint8_t>(all.nth_weekdays[w] | nth);
    all.nth_weekdays_from_end[w] =
        static_cast<std::uint8_t>(all.nth_weekdays_from_end[w] | nth_from_end);
  };
  // Day by day when there are fewer days than weekdays, else weekday by
  // weekday: a sparse set costs a step per day, a dense one per weekday.
  if (count_bits(days) < 7) {
    for_each_bit(days, [&](unsigned d) {
      note((month.first_weekday + d - 1) % 7, bit((d - 1) / 7 + 1),
           bit((month.length - d) / 7 + 1));
    });
    return;
  }
  for (unsigned w = 0; w < 7; ++w) {
    const std::uint32_t nth = ordinals_of(days >> first_on(w, month));
    if (nth == 0) continue;
    note(w, nth, ordinals_of(days_from_end >> last_on(w, month)));
  }
}

// Month by month; done as soon as the traits are those of every day, which
// a set of most days reaches within its first year.
Traits traits_of(const std::vector<Month>& months) {
  Traits traits;
  RecurrenceRule& all = traits.all;
  // Each trait but the months is the union of what single days show, and
  // what a day shows follows from its month's shape: a day of a shape
  // already noted adds nothing.
  std::array<std::uint32_t, shapes> noted{};
  for (const Month& month : months) {
    if (month.days == 0) continue;
    const std::uint16_t months_before = all.months;
    all.months = static_cast<std::uint16_t>(all.months | bit(month.number));
    std::uint32_t& noted_days = noted[shape_of(month)];
    const std::uint32_t days = month.days & ~noted_days;
    if (days == 0 && all.months == months_before) continue;  // nothing new
    noted_days |= days;
    all.month_days |= days;
    const std::uint32_t days_from_end = from_end(days, month.length);
    all.month_days_from_end |= days_from_end;
    traits.early_month_days |= days & days_through(month.length - 7);
    traits.late_month_days_from_end |= days_from_end & days_through(7);
    if (days != 0) note_weekdays(all, days, days_from_end, month);
    if (traits == every_day) break;
  }
  return traits;
}

// The rules the days could follow, each a filter or two of their traits,
// shortest first. A filter that passes every day is left out, and with it
// the rule: the same rule without it is among the others.
std::vector<Candidate> candidates(const Traits& traits) {
  const RecurrenceRule& all = traits.all;
  const RecurrenceRule& every = every_day.all;
  const bool any_weekday = all.weekdays == every.weekdays;
  const bool any_month_day = all.month_days == every.month_days;
  const bool any_month_day_from_end = all.month_days_from_end == every.month_days_from_end;
  const bool any_split_day = traits.early_month_days == every_day.early_month_days &&
                             traits.late_month_days_from_end == every_day.late_month_days_from_end;
  std::vector<Candidate> rules;
  rules.reserve(18);  // nine rules at most with each of the two month filters
  // Each after the rules made before it that are as short or shorter: the
  // order of a stable sort by length, without the sort's buffer.
  const auto add = [&rules](const RecurrenceRule& rule) {
    const Candidate candidate(rule);
    const auto after = std::upper_bound(rules.begin(), rules.end(), candidate.text_length,
                                        [](std::size_t length, const Candidate& made) {
                                          return length < made.text_length;
                                        });
    rules.insert(after, candidate);
  };
  for (const std::uint16_t months : {std::uint16_t{0}, all.months}) {
    if (months == every_month) continue;
    add(RecurrenceRule{.months = months});
    if (!any_weekday) add(RecurrenceRule{.months = months, .weekdays = all.weekdays});
    if (!any_month_day) {
      add(RecurrenceRule{.months = months, .month_days = all.month_days});
    }
    if (!any_month_day_from_end) {
      add(RecurrenceRule{.months = months, .month_days_from_end = all.month_days_from_end});
    }
    if (!any_split_day) {
      add(RecurrenceRule{.months = months,
                         .month_days = traits.early_month_days,
                         .month_days_from_end = traits.late_month_days_from_end});
    }
    if (!any_weekday && !any_month_day) {
      add(RecurrenceRule{.months = months, .month_days = all.month_days, .weekdays = all.weekdays});
    }
    if (!any_weekday && !any_month_day_from_end) {
      add(RecurrenceRule{.months = months,
                         .month_days_from_end = all.month_days_from_end,
                         .weekdays = all.weekdays});
    }
    if (all.nth_weekdays != every.nth_weekdays) {
      add(RecurrenceRule{.months = months, .nth_weekdays = all.nth_weekdays});
    }
    if (all.nth_weekdays_from_end != every.nth_weekdays_from_end) {
      add(RecurrenceRule{.months = months, .nth_weekdays_from_end = all.nth_weekdays_from_end});
    }
  }
  return rules;
}

}  // namespace

std::size_t max_exdates(std::size_t days) {
  return std::clamp<std::size_t>(days / 20, 1, max_listed_days);
}

namespace {

Recurrence describe(const YearSet& set) {
  Recurrence recurrence{.start = set.start(), .until = set.until()};
  const std::size_t count = set.count();
  if (count == 1) return recurrence;
  // A long run of every day is FREQ=DAILY, the shortest rule there is, and
  // needs no look at its months.
  if (count > 31 && set.until() - set.start() == std::chrono::days{count - 1}) {
    recurrence.rule = RecurrenceRule{};
    return recurrence;
  }

  const std::vector<Month> months = set.grouped_months();
  const std::size_t max_extra = max_exdates(count);
  const std::vector<Candidate> rules = candidates(traits_of(months));
  const Candidate* best = nullptr;
  std::size_t best_extra = 0;
  std::size_t best_cost = cost_of_date_line + cost_per_date * (count - 1);  // the rdates
  for (const Candidate& candidate : rules) {
    const std::size_t rule_cost = candidate.text_length + cost_of_until;
    if (rule_cost >= best_cost) break;  // so are the rest: their texts alone are too long
    const std::optional<std::size_t> extra = extra_days(candidate, months, max_extra);
    if (!extra) continue;
    const std::size_t cost =
        rule_cost + (*extra == 0 ? 0 : cost_of_date_line + cost_per_date * *extra);
    if (cost < best_cost) {
      best = &candidate;
      best_extra = *extra;
      best_cost = cost;
    }
  }
  if (best != nullptr) {
    if (best_extra > 0) recurrence.exdates = extra_day_list(*best, set.months());
    recurrence.rule = best->rule;
  } else {
    recurrence.rdates = set.days();
    recurrence.rdates.erase(recurrence.rdates.begin());
  }
  return recurrence;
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

}  // namespace

Recurrence describe_years(std::span<const YearOfDays> years) { return describe(YearSet(years)); }

Recurrence describe_days(std::span<const sys_days> days) {
  const DaysAsYears years = years_of(days);
  return describe_years(years.years);
}

namespace {

bool within_list_bound(const Recurrence& recurrence) {
  return recurrence.rdates.size() <= max_listed_days &&
         recurrence.exdates.size() <= max_listed_days;
}

// What a calendar pays to read an event besides its listed days, counted in
// listed days: its UID, DTSTART, SUMMARY and the rest come to about as many
// octets as ten listed DATE-TIMEs.
constexpr std::size_t cost_of_event = 10;

std::size_t listed_days(const Recurrence& recurrence) {
  return recurrence.rdates.size() + recurrence.exdates.size();
}

std::size_t listed_days(const std::vector<Recurrence>& events) {
  std::size_t listed = 0;
  for (const Recurrence& event : events) listed += listed_days(event);
  return listed;
}

// One event for the days when one is within the bound, else one per year
// that has days: a year has at most max_listed_days days, and so needs no
// more rdates.
void describe_within_bound(std::span<const YearOfDays> years, std::vector<Recurrence>& events) {
  Recurrence whole = describe_years(years);
  if (within_list_bound(whole)) {
    events.push_back(std::move(whole));
    return;
  }
  for (std::size_t i = 0; i < years.size(); ++i) {
    if (has_days(years.subspan(i, 1))) events.push_back(describe_years(years.subspan(i, 1)));
  }
}

}  // namespace

std::vector<Recurrence> describe_union(std::span<const YearOfDays> all,
                                       std::span<const YearOfDays> first,
                                       std::span<const YearOfDays> second) {
  std::vector<Recurrence> events;
  const bool first_has_days = has_days(first);
  if (!first_has_days || !has_days(second)) {
    describe_within_bound(first_has_days ? first : second, events);
    return events;
  }
  Recurrence whole = describe_years(all);
  if (whole.rule && within_list_bound(whole)) {
    events.push_back(std::move(whole));
    return events;
  }
  describe_within_bound(first, events);
  describe_within_bound(second, events);
  // A list of days that each set's rules spare is worth an event or two.
  if (within_list_bound(whole) &&
      listed_days(whole) <= listed_days(events) + cost_of_event * (events.size() - 1)) {
    events.clear();
    events.push_back(std::move(whole));
  }
  return events;
}

std::vector<Recurrence> describe_union(std::span<const sys_days> first,
                                       std::span<const sys_days> second) {
  std::vector<sys_days> days;
  days.reserve(first.size() + second.size());
  std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(days));
  const DaysAsYears all = years_of(days);
  const DaysAsYears first_years = years_of(first);
  const DaysAsYears second_years = years_of(second);
  return describe_union(all.years, first_years.years, second_years.years);
}

namespace {

// What rule_text writes to when only the text's length is wanted: it counts
// the octets, and keeps the last for separate().
class TextLength {
 public:
  void append(std::string_view part) {
    if (part.empty()) return;
    size_ += part.size();
    last_ = part.back();
  }
  void push_back(char c) {
    ++size_;
    last_ = c;
  }
  [[nodiscard]] bool ends_with(char c) const { return size_ != 0 && last_ == c; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
  char last_ = 0;
};

// Starts the next value of a list such as BYDAY's.
template <class Text>
void separate(Text& text) {
  if (!text.ends_with('=')) text.push_back(',');
}

// n in decimal; the numbers of a rule (months, days of the month,
// ordinals) have one or two digits.
template <class Text>
void append_number(Text& text, unsigned n) {
  if (n >= 10) text.push_back(static_cast<char>('0' + n / 10));
  text.push_back(static_cast<char>('0' + n % 10));
}

template <class Text, class Bits>
void append_numbers(Text& text, Bits bits, std::string_view sign = "") {
  for_each_bit(bits, [&](unsigned n) {
    separate(text);
    text.append(sign);
    append_number(text, n);
  });
}

// rule_text's text, to a std::string or a TextLength.
template <class Text>
void write_rule_text(const RecurrenceRule& rule, Text& text) {
  // Month days and ordinals count within a month: a YEARLY rule has them
  // only with BYMONTH, where RFC 5545 counts them within each month too.
  text.append("FREQ=");
  if (has_by_month_day(rule) || has_ordinals(rule)) {
    text.append(rule.months != 0 ? "YEARLY" : "MONTHLY");
  } else {
    text.append(rule.weekdays != 0 ? "WEEKLY" : "DAILY");
  }
  if (rule.months != 0) {
    text.append(";BYMONTH=");
    append_numbers(text, rule.months);
  }
  if (has_by_month_day(rule)) {
    text.append(";BYMONTHDAY=");
    append_numbers(text, rule.month_days);
    append_numbers(text, rule.month_days_from_end, "-");
  }
  if (has_by_day(rule)) {
    text.append(";BYDAY=");
    for (const unsigned w : week_order) {
      if (has(rule.weekdays, w)) {
        separate(text);
        text.append(weekday_codes[w]);
      }
      const auto append_ordinals = [&](std::uint8_t ordinals, std::string_view sign) {
        for_each_bit(ordinals, [&](unsigned n) {
          separate(text);
          text.append(sign);
          append_number(text, n);
          text.append(weekday_codes[w]);
        });
      };
      append_ordinals(rule.nth_weekdays[w], "");
      append_ordinals(rule.nth_weekdays_from_end[w], "-");
    }
  }
}

}  // namespace

std::string rule_text(const RecurrenceRule& rule) {
  std::string text;
  write_rule_text(rule, text);
  return text;
}

std::size_t rule_text_length(const RecurrenceRule& rule) {
  TextLength length;
  write_rule_text(rule, length);
  return length.size();
}

std::string rrule_value(const RecurrenceRule& rule, std::string_view until_value) {
  std::string value = rule_text(rule);
  value.append(";UNTIL=");
  value.append(until_value);
  return value;
}

}  // namespace doket
