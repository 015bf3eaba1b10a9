#include "export/file_reading.h"

#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <optional>

#include "appointment_file/dated_section.h"
#include "appointment_file/header.h"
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

// Bits 1 to d.
constexpr std::uint32_t days_through(unsigned d) {
  return static_cast<std::uint32_t>((std::uint64_t{1} << (d + 1)) - 2);
}

// A rule tried on a month at once: the day and weekday tests that
// rule_matches combines, each tabulated as bits for the days of a month
// (bit d for day d), so that a month costs a few operations however many of
// its days match. days() agrees with rule_matches on every day.
class MonthlyRule {
 public:
  explicit MonthlyRule(const RecurringRule& rule) : rule_(rule) {
    for (int d = 1; d <= 31; ++d) {
      if (date_range_test(rule, DateField::day, d)) range_days_ |= bit(d);
      if (weekday_rule_test(rule, DateField::day, d)) weekday_days_ |= bit(d);
    }
    for (int m = 1; m <= 12; ++m) {
      range_months_[static_cast<std::size_t>(m)] = date_range_test(rule, DateField::month, m);
      weekday_months_[static_cast<std::size_t>(m)] = weekday_rule_test(rule, DateField::month, m);
    }
    // Day d of a month whose 1st is weekday w falls on weekday (w + d - 1) % 7.
    for (unsigned w = 0; w < 7; ++w) {
      for (unsigned d = 1; d <= 31; ++d) {
        if (weekday_rule_test(rule, DateField::weekday, static_cast<int>((w + d - 1) % 7))) {
          weekday_days_from_[w] |= bit(static_cast<int>(d));
        }
      }
      weekday_days_from_[w] &= weekday_days_;
    }
  }

  // The days of the month that the rule matches, as doket sees each day.
  [[nodiscard]] std::uint32_t days(year_month month) const {
    // The month's year byte and the weekday of its 1st, as make_today has
    // them.
    const auto year_byte = static_cast<std::int8_t>(
        static_cast<std::uint8_t>((static_cast<int>(month.year()) - 1900) & 0xFF));
    const auto m = static_cast<std::size_t>(static_cast<unsigned>(month.month()));
    std::uint32_t matched = 0;
    if (range_months_[m] && date_range_test(rule_, DateField::year, year_byte)) {
      matched |= range_days_;
    }
    if (weekday_months_[m] && weekday_rule_test(rule_, DateField::year, year_byte)) {
      matched |= weekday_days_from_[weekday{sys_days{month / 1}}.c_encoding()];
    }
    return matched & days_through(static_cast<unsigned>((month / last).day()));
  }

 private:
  static constexpr std::uint32_t bit(int d) { return std::uint32_t{1} << d; }

  RecurringRule rule_;
  std::uint32_t range_days_ = 0;    // the date-range rule's day test
  std::uint32_t weekday_days_ = 0;  // the weekday rule's day (week) test
  std::array<bool, 13> range_months_{};
  std::array<bool, 13> weekday_months_{};
  // The weekday rule's day and weekday tests, for a month whose 1st is
  // weekday w.
  std::array<std::uint32_t, 7> weekday_days_from_{};
};

// How many records each day has had so far: a counter for every day a file
// can name, in blocks of a year made when the file first names the year, so
// that memory is bounded (256 blocks of 1.4 KB) however long the file.
class RecordsOfDay {
 public:
  // Counts a record for day, one of file_days; the records it had before.
  int next(sys_days day) {
    const year_month_day date{day};
    const auto y = static_cast<std::size_t>(static_cast<int>(date.year()) - 1900);
    const auto d = static_cast<std::size_t>((day - sys_days{date.year() / 1 / 1}).count());
    std::unique_ptr<Year>& counts = years_.at(y);
    if (!counts) counts = std::make_unique<Year>();
    return counts->at(d)++;
  }

 private:
  using Year = std::array<int, 366>;
  std::array<std::unique_ptr<Year>, 256> years_;
};

class ItemsOfRange final : public DayRecordVisitor {
 public:
  ItemsOfRange(DayRange range, const ExportReport& report,
               const std::function<void(const DatedItem&)>& each)
      : range_(range), report_(report), each_(each) {}

  bool wants(DateBytes date, std::uint64_t record_offset) override {
    const auto day = real_day(date);
    if (!day) {
      report_.left_out("the record at byte " + std::to_string(record_offset) + " is for " +
                       format_date_bytes(date) + ", which is no day");
      return false;
    }
    if (*day < range_.first || *day > range_.last) return false;
    day_ = *day;
    record_of_day_ = records_of_day_.next(*day);
    place_ = 0;
    return true;
  }

  void note(DateBytes /*date*/, std::string_view note, std::uint64_t record_offset) override {
    if (note.empty()) return;
    each_(DatedItem{.day = day_, .is_note = true, .text = note,
                    .record_of_day = record_of_day_, .place_in_record = 0,
                    .offset = record_offset});
  }

  void entry(DateBytes /*date*/, const DatedEntry& entry) override {
    ++place_;
    if (!is_time_of_day(entry.hour, entry.minute)) {
      report_.left_out("the entry at byte " + std::to_string(entry.offset) + " is at " +
                       time_text(entry.hour, entry.minute) + ", which is no time of day");
      return;
    }
    each_(DatedItem{.day = day_, .hour = entry.hour, .minute = entry.minute,
                    .text = entry.text, .record_of_day = record_of_day_,
                    .place_in_record = place_, .offset = entry.offset});
  }

  void damaged(const FileError& fault) override { report_.fault(fault); }

 private:
  DayRange range_;
  const ExportReport& report_;
  const std::function<void(const DatedItem&)>& each_;
  RecordsOfDay records_of_day_;
  sys_days day_;
  int record_of_day_ = 0;
  int place_ = 0;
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

void read_dated_items(ByteReader& reader, DayRange range, const ExportReport& report,
                      const std::function<void(const DatedItem&)>& each) {
  ItemsOfRange items(range, report, each);
  scan_dated_section(reader, items, whole_text);
}

std::vector<RecurringEntry> read_recurring_entries(ByteReader& reader, const ExportReport& report) {
  std::vector<RecurringEntry> entries;
  try {
    scan_recurring_section(
      reader,
      [&](const RecurringEntry& entry) {
        if (entry.text.empty()) return;
        if (!is_time_of_day(entry.hour, entry.minute)) {
          report.left_out("the recurring entry at byte " + std::to_string(entry.offset) +
                          " is at " + time_text(entry.hour, entry.minute) +
                          ", which is no time of day");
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

std::vector<sys_days> occurrence_days(const RecurringRule& rule, DayRange range) {
  const MonthlyRule monthly(rule);
  const year_month_day first{range.first};
  const year_month_day last{range.last};
  const year_month first_month = first.year() / first.month();
  const year_month last_month = last.year() / last.month();
  // The range's months, each with the days of it that match: counted first,
  // so that the days are stored in one allocation.
  std::vector<std::uint32_t> matched;
  matched.reserve(static_cast<std::size_t>((last_month - first_month).count()) + 1);
  std::size_t count = 0;
  for (year_month month = first_month; month <= last_month; month += months{1}) {
    std::uint32_t days_of_month = monthly.days(month);
    // Bits from the range's first day, through its last.
    if (month == first_month) days_of_month &= ~days_through(static_cast<unsigned>(first.day()) - 1);
    if (month == last_month) days_of_month &= days_through(static_cast<unsigned>(last.day()));
    matched.push_back(days_of_month);
    count += static_cast<std::size_t>(std::popcount(days_of_month));
  }
  std::vector<sys_days> found;
  found.reserve(count);
  year_month month = first_month;
  for (std::uint32_t days_of_month : matched) {
    const sys_days month_start{month / 1};
    while (days_of_month != 0) {
      found.push_back(month_start + days{std::countr_zero(days_of_month) - 1});
      days_of_month &= days_of_month - 1;
    }
    month += months{1};
  }
  return found;
}

}  // namespace doket
