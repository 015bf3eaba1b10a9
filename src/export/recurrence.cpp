#include "export/recurrence.h"

#include <algorithm>
#include <iterator>

#include "export/bit_sets.h"
#include "export/candidate_days.h"
#include "export/year_set.h"
#include "schedule/year_calendar.h"

namespace doket {

namespace {

using std::chrono::sys_days;

constexpr std::uint16_t every_month = 0x1FFE;  // bits 1 to 12

// What the choice between descriptions counts: octets as written with DATE
// values. A day in an EXDATE or RDATE list costs its 8 digits and a comma;
// an EXDATE or RDATE line "NAME;VALUE=DATE:" and CR LF besides; a rule
// ";UNTIL=" and a date besides its own text.
constexpr std::size_t cost_per_date = 9;
constexpr std::size_t cost_of_date_line = 19;
constexpr std::size_t cost_of_until = 15;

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
  std::array<std::uint32_t, month_shapes> noted{};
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

// The filters a rule tried for the days takes from their traits, as bits.
using Filters = std::uint8_t;
constexpr Filters by_weekday = 1U << 0;             // BYDAY=MO,WE
constexpr Filters by_month_day = 1U << 1;           // BYMONTHDAY=1,15
constexpr Filters by_month_day_from_end = 1U << 2;  // BYMONTHDAY=-1
// BYMONTHDAY=1,-1: the days of a month's last week counted from its end,
// the others from its start.
constexpr Filters by_split_month_day = 1U << 3;
constexpr Filters by_nth_weekday = 1U << 4;           // BYDAY=2TU
constexpr Filters by_nth_weekday_from_end = 1U << 5;  // BYDAY=-1FR

// The rule with those filters set as the traits have them, its others as
// they were.
RecurrenceRule with_filters(RecurrenceRule rule, Filters filters, const Traits& traits) {
  const RecurrenceRule& all = traits.all;
  if ((filters & by_weekday) != 0) rule.weekdays = all.weekdays;
  if ((filters & by_month_day) != 0) rule.month_days = all.month_days;
  if ((filters & by_month_day_from_end) != 0) rule.month_days_from_end = all.month_days_from_end;
  if ((filters & by_split_month_day) != 0) {
    rule.month_days = traits.early_month_days;
    rule.month_days_from_end = traits.late_month_days_from_end;
  }
  if ((filters & by_nth_weekday) != 0) rule.nth_weekdays = all.nth_weekdays;
  if ((filters & by_nth_weekday_from_end) != 0) {
    rule.nth_weekdays_from_end = all.nth_weekdays_from_end;
  }
  return rule;
}

// The filters that, as the traits have them, pass fewer than every day.
Filters narrowing_filters(const Traits& traits) {
  const RecurrenceRule& all = traits.all;
  const RecurrenceRule& every = every_day.all;
  Filters filters = 0;
  if (all.weekdays != every.weekdays) filters |= by_weekday;
  if (all.month_days != every.month_days) filters |= by_month_day;
  if (all.month_days_from_end != every.month_days_from_end) filters |= by_month_day_from_end;
  if (traits.early_month_days != every_day.early_month_days ||
      traits.late_month_days_from_end != every_day.late_month_days_from_end) {
    filters |= by_split_month_day;
  }
  if (all.nth_weekdays != every.nth_weekdays) filters |= by_nth_weekday;
  if (all.nth_weekdays_from_end != every.nth_weekdays_from_end) filters |= by_nth_weekday_from_end;
  return filters;
}

// The shapes of rule tried for the days, each as the filters it takes from
// their traits, in the order tried: of rules that cost the same, the one
// tried first is chosen. Each is tried without BYMONTH, then with the days'
// months.
constexpr std::array<Filters, 9> rule_shapes = {
    0,                                   // FREQ=DAILY
    by_weekday,                          // FREQ=WEEKLY;BYDAY=MO,WE
    by_month_day,                        // FREQ=MONTHLY;BYMONTHDAY=1,15
    by_month_day_from_end,               // FREQ=MONTHLY;BYMONTHDAY=-1
    by_split_month_day,                  // FREQ=MONTHLY;BYMONTHDAY=1,-1
    by_month_day | by_weekday,           // FREQ=MONTHLY;BYMONTHDAY=8,..,14;BYDAY=TU
    by_month_day_from_end | by_weekday,  // FREQ=MONTHLY;BYMONTHDAY=-7,..,-1;BYDAY=FR
    by_nth_weekday,                      // FREQ=MONTHLY;BYDAY=2TU
    by_nth_weekday_from_end,             // FREQ=MONTHLY;BYDAY=-1FR
};

// The rules the days could follow, the shapes of rule_shapes with their
// filters taken from the traits, shortest first. A filter that passes every
// day is left out, and with it the rule: the same rule without it is among
// the others. So is BYMONTH when the days fall in every month.
//
// The traits come by value: with a copy of its own here, the caller's can
// stay in registers while traits_of works them out, which saves more than
// the copy costs.
std::vector<Candidate> candidates(Traits traits) {
  const Filters narrowing = narrowing_filters(traits);
  std::vector<Candidate> rules;
  rules.reserve(rule_shapes.size() * 2);  // each shape with and without BYMONTH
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
  for (const std::uint16_t months : {std::uint16_t{0}, traits.all.months}) {
    if (months == every_month) continue;
      // Unrolled, each shape's filters are constants and with_filters comes
      // down to the fields they set, as in a rule written out by hand.
#pragma GCC unroll 9
    for (const Filters filters : rule_shapes) {
      if ((filters & ~narrowing) == 0) add(with_filters({.months = months}, filters, traits));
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

}  // namespace doket
