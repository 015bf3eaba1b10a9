#include "export/candidate_days.h"

#include <bit>

#include "export/bit_sets.h"
#include "export/rule_text.h"
#include "schedule/year_calendar.h"

namespace doket {

namespace {

using std::chrono::sys_days;

// The inverse of ordinals_of: bit 7(n - 1) for each bit n, 1 to 5, of
// ordinals. The product copies bit k to bits k + 6j, and of those only
// j = k is a multiple of 7.
std::uint32_t days_of_ordinals(std::uint32_t ordinals) {
  return ((ordinals >> 1 & 0x1FU) * 0x01041041U) & weekly;
}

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
      named_[shape] = named_days(month);
      known_ |= bit(static_cast<unsigned>(shape));
    }
    return month.within & named_[shape];
  }

 private:
  // The days of a month of this shape that pass the candidate's month-day and
  // weekday filters, as bits, bits beyond its length included.
  std::uint32_t named_days(const Month& month) const {
    const RecurrenceRule& rule = candidate_.rule;
    std::uint32_t days = days_through(31);
    if (candidate_.by_month_day) {
      days &= rule.month_days | from_end(rule.month_days_from_end, month.length);
    }
    if (candidate_.by_day != 0) {
      // Days named from the end are gathered counted from the end, and
      // turned round once. Days beyond the month's length may be named:
      // a month's `within` leaves them out.
      std::uint32_t named = 0;
      std::uint32_t named_from_end = 0;
      for (unsigned weekdays = candidate_.by_day; weekdays != 0; weekdays &= weekdays - 1) {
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

  const Candidate& candidate_;
  std::array<std::uint32_t, month_shapes> named_{};
  std::uint32_t known_ = 0;  // bit s: named_[s] is worked out
};

}  // namespace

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

}  // namespace doket
