#include "export/dated_reading.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "appointment_file/dated_section.h"
#include "export/item_checks.h"
#include "schedule/day_list.h"
#include "schedule/today.h"

namespace doket {

namespace {

using namespace std::chrono;

std::optional<year_month_day> real_day(DateBytes date) {
  const year_month_day day{year{1900 + date.year}, month{date.month}, std::chrono::day{date.day}};
  if (!day.ok()) return std::nullopt;
  return day;
}

// A counter for every day a file can name, in blocks of a year made when
// the file first names the year, so that memory is bounded (256 blocks of
// 732 bytes) however long the file: counts from 65535 on, which a day
// reaches only in a crowded file, are kept apart.
template <class Count>
class DayCounters {
 public:
  // The counter of a day of file_days (date and day are the same day),
  // found once for all the counts of a record.
  struct Slot {
    sys_days day;
    std::uint16_t* small = nullptr;
  };
  Slot slot(year_month_day date, sys_days day) {
    const auto y = static_cast<std::size_t>(static_cast<int>(date.year()) - 1900);
    const auto d = static_cast<std::size_t>((day - sys_days{date.year() / 1 / 1}).count());
    std::unique_ptr<Year>& counts = years_.at(y);
    if (!counts) counts = std::make_unique<Year>();
    return {day, &counts->at(d)};
  }

  // Adds one to the counter; returns its new value.
  Count increment(Slot slot) {
    if (*slot.small < large_) return ++*slot.small;
    return ++large_counts_.try_emplace(slot.day, Count{large_}).first->second;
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
      report_.left_out({.kind = LeftOutKind::record_for_no_day,
                        .offset = record_offset,
                        .detail = "is for " + format_date_bytes(date) + ", which is no day"});
      return false;
    }
    const year this_year = day->year();
    if (!earliest_year_ || this_year < *earliest_year_) earliest_year_ = this_year;
    const sys_days at{*day};
    if (at < range_.first || at > range_.last) return false;
    day_ = at;
    record_of_day_ = records_of_day_.increment(records_of_day_.slot(*day, at)) - 1;
    entries_of_this_day_ = entries_of_day_.slot(*day, at);
    return true;
  }

  void note(DateBytes /*date*/, std::string_view note, std::uint64_t record_offset) override {
    if (note.empty()) return;
    each_(DatedItem{.day = day_,
                    .is_note = true,
                    .text = note,
                    .record_of_day = record_of_day_,
                    .place_in_record = 0,
                    .offset = record_offset});
  }

  void entry(DateBytes /*date*/, const DatedEntry& entry) override {
    const std::size_t entries = entries_of_day_.increment(entries_of_this_day_);
    if (entries > DayList::max_entries) {
      if (entries == DayList::max_entries + 1) report_.day_list_full({day_, entry.offset});
      return;
    }
    if (!is_time_of_day(entry.hour, entry.minute)) {
      report_.left_out(
          {.kind = LeftOutKind::entry_at_no_time,
           .offset = entry.offset,
           .text = std::string(entry.text),
           .detail = "is at " + time_text(entry.hour, entry.minute) + ", which is no time of day"});
      return;
    }
    each_(DatedItem{.day = day_,
                    .hour = entry.hour,
                    .minute = entry.minute,
                    .text = entry.text,
                    .record_of_day = record_of_day_,
                    .place_in_record = entry.place,
                    .offset = entry.offset});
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
  DayCounters<std::size_t>::Slot entries_of_this_day_;  // of the record being read

  sys_days day_;
  int record_of_day_ = 0;
  std::optional<year> earliest_year_;
};

}  // namespace

DatedReading read_dated_items(ByteReader& reader, DayRange range, const ExportReport& report,
                              const std::function<void(const DatedItem&)>& each) {
  ItemsOfRange items(range, report, each);
  scan_dated_section(reader, items, whole_text);
  return {items.crowded(), items.earliest_year()};
}

}  // namespace doket
