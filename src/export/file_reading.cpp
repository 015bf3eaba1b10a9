#include "export/file_reading.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <optional>

#include "appointment_file/dated_section.h"
#include "appointment_file/header.h"
#include "schedule/day_list.h"
#include "schedule/rule_matching.h"
#include "schedule/today.h"

namespace doket {

namespace {

using namespace std::chrono;

constexpr std::size_t whole_text = std::numeric_limits<std::size_t>::max();

std::optional<sys_days> real_day(DateBytes date) {
  const year_month_day day{year{1900 + date.year}, month{date.month}, std::chrono::day{date.day}};
  if (!day.ok()) return std::nullopt;
  return sys_days{day};
}

bool is_time_of_day(std::int8_t hour, std::int8_t minute) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

std::string time_text(int hour, int minute) {
  return std::to_string(hour) + ":" + (minute >= 0 && minute < 10 ? "0" : "") +
         std::to_string(minute);
}

// A counter for every day a file can name, in blocks of a year made when
// the file first names the year, so that memory is bounded (256 blocks of
// 732 bytes) however long the file: counts from 65535 on, which a day
// reaches only in a crowded file, are kept apart.
template <class Count>
class DayCounters {
 public:
  // Adds one to the counter of day, one of file_days; returns its new value.
  Count increment(sys_days day) {
    const year_month_day date{day};
    const auto y = static_cast<std::size_t>(static_cast<int>(date.year()) - 1900);
    const auto d = static_cast<std::size_t>((day - sys_days{date.year() / 1 / 1}).count());
    std::unique_ptr<Year>& counts = years_.at(y);
    if (!counts) counts = std::make_unique<Year>();
    std::uint16_t& small = counts->at(d);
    if (small < large_) return ++small;
    return ++large_counts_.try_emplace(day, Count{large_}).first->second;
  }

  // Calls each(day, count) for every day counted above zero, in order.
  template <class Each>
  void for_each(const Each& each) const {
    for (std::size_t y = 0; y < years_.size(); ++y) {
      if (!years_[y]) continue;
      const sys_days first{year{1900 + static_cast<int>(y)} / 1 / 1};
      for (std::size_t d = 0; d < years_[y]->size(); ++d) {
        const std::uint16_t small = (*years_[y])[d];
        if (small == 0) continue;
        const sys_days day = first + days{static_cast<int>(d)};
        each(day, small < large_ ? Count{small} : large_counts_.at(day));
      }
    }
  }

 private:
  static constexpr std::uint16_t large_ = 0xFFFF;  // the count is in large_counts_
  using Year = std::array<std::uint16_t, 366>;
  std::array<std::unique_ptr<Year>, 256> years_;
  std::map<sys_days, Count> large_counts_;
};

class ItemsOfRange final : public DayRecordVisitor {
 public:
  ItemsOfRange(DayRange range, const ExportReport& report,
               const std::function<void(const DatedItem&)>& each)
      : range_(range), report_(report), each_(each) {}

  bool wants(DateBytes date, std::uint64_t record_offset) override {
    const auto day = real_day(date);
    if (!day) {
      report_.left_out({.kind = LeftOutKind::record_for_no_day, .offset = record_offset,
                        .detail = "is for " + format_date_bytes(date) + ", which is no day"});
      return false;
    }
    const year this_year = year_month_day{*day}.year();
    if (!earliest_year_ || this_year < *earliest_year_) earliest_year_ = this_year;
    if (*day < range_.first || *day > range_.last) return false;
    day_ = *day;
    record_of_day_ = records_of_day_.increment(*day) - 1;
    return true;
  }

  void note(DateBytes /*date*/, std::string_view note, std::uint64_t record_offset) override {
    if (note.empty()) return;
    each_(DatedItem{.day = day_, .is_note = true, .text = note,
                    .record_of_day = record_of_day_, .place_in_record = 0,
                    .offset = record_offset});
  }

  void entry(DateBytes /*date*/, const DatedEntry& entry) override {
    const std::size_t entries = entries_of_day_.increment(day_);
    if (entries > DayList::max_entries) {
      if (entries == DayList::max_entries + 1) report_.fault(day_list_full(day_));
      return;
    }
    if (!is_time_of_day(entry.hour, entry.minute)) {
      report_.left_out({.kind = LeftOutKind::entry_at_no_time, .offset = entry.offset,
                        .text = std::string(entry.text),
                        .detail = "is at " + time_text(entry.hour, entry.minute) +
                                  ", which is no time of day"});
      return;
    }
    each_(DatedItem{.day = day_, .hour = entry.hour, .minute = entry.minute,
                    .text = entry.text, .record_of_day = record_of_day_,
                    .place_in_record = entry.place, .offset = entry.offset});
  }

  void damaged(const FileError& fault) override { report_.fault(fault); }

  // The days that recurring entries, up to 32767 of them, could fill.
  [[nodiscard]] CrowdedDays crowded() const {
    constexpr std::size_t most_recurring = 32767;
    CrowdedDays days;
    entries_of_day_.for_each([&](sys_days day, std::size_t count) {
      if (count + most_recurring > DayList::max_entries) days.emplace(day, count);
    });
    return days;
  }

  [[nodiscard]] std::optional<year> earliest_year() const { return earliest_year_; }

 private:
  DayRange range_;
  const ExportReport& report_;
  const std::function<void(const DatedItem&)>& each_;
  // How many records, and entries, each day has had so far.
  DayCounters<int> records_of_day_;
  DayCounters<std::size_t> entries_of_day_;

  sys_days day_;
  int record_of_day_ = 0;
  std::optional<year> earliest_year_;
};

}  // namespace

bool check_export_header(ByteReader& reader, const ExportReport& report) {
  try {
    check_header(reader);
  } catch (const FileError& rejection) {
    report.fault(rejection);
    return false;
  }
  return true;
}

DatedReading read_dated_items(ByteReader& reader, DayRange range, const ExportReport& report,
                              const std::function<void(const DatedItem&)>& each) {
  ItemsOfRange items(range, report, each);
  scan_dated_section(reader, items, whole_text);
  return {items.crowded(), items.earliest_year()};
}

void keep_within_day_lists(std::vector<sys_days>& days, CrowdedDays& crowded,
                           const ExportReport& report) {
  if (crowded.empty()) return;
  std::erase_if(days, [&](sys_days day) {
    const auto found = crowded.find(day);
    if (found == crowded.end()) return false;
    if (found->second == DayList::max_entries) {
      report.fault(day_list_full(day));
      ++found->second;  // reported once
      return true;
    }
    if (found->second > DayList::max_entries) return true;
    ++found->second;
    return false;
  });
}

std::vector<RecurringEntry> read_recurring_entries(ByteReader& reader, const ExportReport& report) {
  std::vector<RecurringEntry> entries;
  try {
    scan_recurring_section(
      reader,
      [&](const RecurringEntry& entry) {
        if (entry.text.empty()) return;
        if (!is_time_of_day(entry.hour, entry.minute)) {
          report.left_out({.kind = LeftOutKind::recurring_at_no_time, .offset = entry.offset,
                           .text = entry.text,
                           .detail = "is at " + time_text(entry.hour, entry.minute) +
                                     ", which is no time of day"});
          return;
        }
        entries.push_back(entry);
      },
      whole_text);
  } catch (const FileError& fault) {
    report.fault(fault);
  }
  return entries;
}

namespace {

unsigned month_length(year y, unsigned m) {
  static constexpr std::array<unsigned, 13> lengths = {0,  31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
  return lengths[m] + (m == 2 && y.is_leap() ? 1U : 0U);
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
  const auto month_days = static_cast<std::uint32_t>((std::uint64_t{1} << (length + 1)) - 2);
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
    const unsigned length = static_cast<unsigned>((at.year() / at.month() / std::chrono::last).day());
    const TabulatedRule::MonthTests tests =
        tabulated.month_tests(static_cast<std::uint8_t>((y - 1900) & 0xFF), static_cast<int>(m));
    const MonthMasks mask = month_masks(tabulated, tests, first_weekday, length);
    const bool whole_month = month_start >= range.first && month_start + days{length - 1} <= range.last;
    for (std::uint32_t days_left = mask.all; days_left != 0; days_left &= days_left - 1) {
      const int d = std::countr_zero(days_left);
      const sys_days date = month_start + days{d - 1};
      if (whole_month || (date >= range.first && date <= range.last)) {
        each(date, (mask.date_range >> d & 1U) != 0);
      }
    }
    month_start += days{length};
    first_weekday = (first_weekday + length) % 7;
    at = m == 12 ? year_month_day{year{y + 1} / January / 1} : year_month_day{at.year() / month{m + 1} / 1};
  }
}

}  // namespace

OccurrenceYears::OccurrenceYears(const RecurringRule& rule, DayRange range) {
  const TabulatedRule tabulated(rule);
  // A whole year's days follow from the two rules' verdicts on the year, the
  // weekday of its 1 January and whether it is leap: 56 kinds at most. The
  // range's first and last years, when the range cuts them, are kinds of
  // their own.
  constexpr std::size_t calendars = 14;
  constexpr std::size_t whole_year_kinds = 4 * calendars;
  // A kind's months for all, by_date_range and by_weekday_rule.
  using Parts = std::array<const Months*, 3>;
  const auto parts_of = [this](const Masks& masks) -> Parts {
    return {or_shared(masks.all), or_shared(masks.by_date_range),
            or_shared(masks.by_weekday_rule)};
  };
  std::array<Parts, whole_year_kinds> of_kind{};
  const auto make_masks = [&](year y) -> Masks& {
    Masks& made = masks_.emplace_back();
    unsigned first_weekday = weekday{sys_days{y / January / 1}}.c_encoding();
    const auto year_byte = static_cast<std::uint8_t>((static_cast<int>(y) - 1900) & 0xFF);
    for (unsigned m = 0; m < 12; ++m) {
      const unsigned length = month_length(y, m + 1);
      const TabulatedRule::MonthTests tests =
          tabulated.month_tests(year_byte, static_cast<int>(m + 1));
      const MonthMasks mask = month_masks(tabulated, tests, first_weekday, length);
      made.all[m] = mask.all;
      made.by_date_range[m] = mask.date_range;
      made.by_weekday_rule[m] = mask.all & ~mask.date_range;
      first_weekday = (first_weekday + length) % 7;
    }
    return made;
  };
  // The calendar of each year a file can name: the weekday of its
  // 1 January, twice, and one more when it is leap.
  static constexpr std::array<std::uint8_t, 256> calendar_of = [] {
    std::array<std::uint8_t, 256> table{};
    for (int y = 0; y < 256; ++y) {
      const year the_year{1900 + y};
      table[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(
          weekday{sys_days{the_year / January / 1}}.c_encoding() * 2 + (the_year.is_leap() ? 1 : 0));
    }
    return table;
  }();
  const year first_year = year_month_day{range.first}.year();
  const year last_year = year_month_day{range.last}.year();
  const auto years = static_cast<std::size_t>((last_year - first_year).count() + 1);
  all.reserve(years);
  by_date_range.reserve(years);
  by_weekday_rule.reserve(years);
  for (year y = first_year; y <= last_year; ++y) {
    const auto year_byte = static_cast<std::uint8_t>((static_cast<int>(y) - 1900) & 0xFF);
    const TabulatedRule::MonthTests tests = tabulated.year_tests(year_byte);
    const std::size_t kind = ((tests.date_range ? 2U : 0U) + (tests.weekday ? 1U : 0U)) * calendars +
                             calendar_of[year_byte];
    Parts parts = of_kind[kind];
    std::size_t year_kind = kind;
    if ((y == first_year && range.first != sys_days{y / January / 1}) ||
        (y == last_year && range.last != sys_days{y / December / 31})) {
      // Cut to the range.
      Masks& cut = make_masks(y);
      sys_days month_first{y / January / 1};
      for (unsigned m = 0; m < 12; ++m) {
        const unsigned length = month_length(y, m + 1);
        std::uint32_t keep = 0;
        for (unsigned d = 1; d <= length; ++d) {
          const sys_days day = month_first + days{d - 1};
          if (day >= range.first && day <= range.last) keep |= std::uint32_t{1} << d;
        }
        cut.all[m] &= keep;
        cut.by_date_range[m] &= keep;
        cut.by_weekday_rule[m] &= keep;
        month_first += days{length};
      }
      parts = parts_of(cut);
      year_kind = whole_year_kinds + (y == first_year ? 0U : 1U);
    } else if (parts[0] == nullptr) {
      // A year that neither rule lets through has no days to work out.
      parts = of_kind[kind] = !tests.date_range && !tests.weekday
                                  ? Parts{&no_days_, &no_days_, &no_days_}
                                  : parts_of(make_masks(y));
    }
    all.push_back({y, year_kind, parts[0]});
    by_date_range.push_back({y, year_kind, parts[1]});
    by_weekday_rule.push_back({y, year_kind, parts[2]});
  }
}

const OccurrenceYears::Months* OccurrenceYears::or_shared(const Months& months) const {
  return months == no_days_ ? &no_days_ : &months;
}

bool OccurrenceYears::empty() const {
  return std::all_of(all.begin(), all.end(), [this](const YearOfDays& y) { return y.months == &no_days_; });
}

OccurrencesByRule occurrences_by_rule(const RecurringRule& rule, DayRange range) {
  OccurrencesByRule found;
  for_each_occurrence(rule, range, [&](sys_days day, bool by_date_range) {
    (by_date_range ? found.by_date_range : found.by_weekday_rule).push_back(day);
  });
  return found;
}

}  // namespace doket
