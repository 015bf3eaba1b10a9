#include "export/file_reading.h"

#include <limits>
#include <map>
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
    record_of_day_ = records_of_day_[*day]++;
    return true;
  }

  void note(DateBytes /*date*/, std::string_view note, std::uint64_t record_offset) override {
    if (note.empty()) return;
    each_(DatedItem{.day = day_, .is_note = true, .text = note,
                    .record_of_day = record_of_day_, .place_in_record = 0,
                    .offset = record_offset});
  }

  void entry(DateBytes /*date*/, const DatedEntry& entry) override {
    if (!is_time_of_day(entry.hour, entry.minute)) {
      report_.left_out("the entry at byte " + std::to_string(entry.offset) + " is at " +
                       time_text(entry.hour, entry.minute) + ", which is no time of day");
      return;
    }
    each_(DatedItem{.day = day_, .hour = entry.hour, .minute = entry.minute,
                    .text = entry.text, .record_of_day = record_of_day_,
                    .place_in_record = entry.place, .offset = entry.offset});
  }

  void damaged(const FileError& fault) override { report_.fault(fault); }

 private:
  DayRange range_;
  const ExportReport& report_;
  const std::function<void(const DatedItem&)>& each_;
  // How many records each day has had so far: a few bytes for each day of
  // the file, however long the file.
  std::map<sys_days, int> records_of_day_;
  sys_days day_;
  int record_of_day_ = 0;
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
  const TabulatedRule tabulated(rule);
  std::vector<sys_days> found;
  const year_month_day first{range.first};
  const year_month_day last{range.last};
  for (year y = first.year(); y <= last.year(); ++y) {
    const auto year_byte = static_cast<std::uint8_t>((static_cast<int>(y) - 1900) & 0xFF);
    if (!tabulated.may_match_year(year_byte)) continue;
    for (unsigned m = 1; m <= 12; ++m) {
      if (!tabulated.may_match_month(static_cast<int>(m))) continue;
      const sys_days month_start{y / month{m} / 1};
      const auto month_days =
          static_cast<unsigned>((y / month{m} / std::chrono::last).day());
      // The first of the month as doket sees it, then each later day.
      Today today = make_today(y / month{m} / 1);
      for (unsigned d = 1; d <= month_days; ++d) {
        const sys_days date = month_start + days{d - 1};
        if (date >= range.first && date <= range.last && tabulated.matches(today)) {
          found.push_back(date);
        }
        // Only the date fields matter to a rule; the weekday's name stays.
        today.day = static_cast<std::int8_t>(d + 1);
        today.weekday = (today.weekday + 1) % 7;
      }
    }
  }
  return found;
}

}  // namespace doket
