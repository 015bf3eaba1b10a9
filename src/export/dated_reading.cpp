/*
 * Turns the records of the dated section into items for a visitor. The scan asks wants about a
 * record's date, and the day, record number and counter slot set there serve the note and entries
 * that follow. Entries pass through the day's bound, which is closed after the scan so that
 * recurring entries are judged against full counts. A second, lighter scan finds just the earliest
 * year by refusing each record.
 */
#include "export/dated_reading.h"

#include <optional>
#include <string>

#include "appointment_file/dated_section.h"
#include "appointment_file/header.h"
#include "export/day_counters.h"
#include "export/item_checks.h"
#include "schedule/today.h"

namespace doket {

namespace {

using namespace std::chrono;

// The year byte counts from 1900, and ok() refuses a date the calendar lacks: bytes 124, 2, 30
// make 30 February 2024 and give nullopt.
std::optional<year_month_day> real_day(DateBytes date) {
  const year_month_day day{year{1900 + date.year}, month{date.month}, std::chrono::day{date.day}};
  if (!day.ok()) return std::nullopt;
  return day;
}

class ItemsOfRange final : public DayRecordVisitor {
 public:
  ItemsOfRange(DayRange range, DayListBound& bound, const FileReport& report,
               DatedItemVisitor& visitor)
      : range_(range), bound_(bound), report_(report), visitor_(visitor) {}

  bool wants(DateBytes date, std::uint64_t record_offset) override {
    const auto day = real_day(date);
    if (!day) {
      report_.left_out({.kind = LeftOutKind::record_for_no_day,
                        .offset = record_offset,
                        .detail = "is for " + format_date_bytes(date) + ", which is no day"});
      return false;
    }
    const year this_year = day->year();
    // Taken before the range check, so a real day outside the range still counts towards the
    // earliest year.
    if (!earliest_year_ || this_year < *earliest_year_) earliest_year_ = this_year;
    const sys_days at{*day};
    if (at < range_.first || at > range_.last) return false;
    day_ = at;
    // increment returns the new count, so a day's first record gets 1 - 1 = 0. The slots of both
    // counters are looked up once here, not again for each entry.
    record_of_day_ = records_of_day_.increment(records_of_day_.slot(*day, at)) - 1;
    entries_of_this_day_ = bound_.slot(*day, at);
    return true;
  }

  void note(DateBytes /*date*/, std::string_view note, std::uint64_t record_offset) override {
    if (note.empty()) return;
    visitor_.dated(DatedItem{.day = day_,
                             .is_note = true,
                             .text = note,
                             .record_of_day = record_of_day_,
                             .place_in_record = 0,
                             .offset = record_offset});
  }

  void entry(DateBytes /*date*/, const DatedEntry& entry) override {
    // A refused entry is counted too, which is how the bound knows the first one past it and
    // reports the day once.
    if (!bound_.admits_dated(entries_of_this_day_, entry.offset)) return;
    visitor_.dated(DatedItem{.day = day_,
                             .hour = entry.hour,
                             .minute = entry.minute,
                             .text = entry.text,
                             .record_of_day = record_of_day_,
                             .place_in_record = entry.place,
                             .offset = entry.offset});
  }

  void damaged(const FileError& fault) override { report_.fault(fault); }

  [[nodiscard]] std::optional<year> earliest_year() const { return earliest_year_; }

 private:
  DayRange range_;
  DayListBound& bound_;
  const FileReport& report_;
  DatedItemVisitor& visitor_;
  // How many records each day has had so far.
  DayCounters<int> records_of_day_;
  DayListBound::Slot entries_of_this_day_;  // of the record being read

  sys_days day_;
  int record_of_day_ = 0;
  std::optional<year> earliest_year_;
};

}  // namespace

std::optional<year> read_dated_items(ByteReader& reader, DayRange range, DayListBound& bound,
                                     const FileReport& report, DatedItemVisitor& visitor) {
  ItemsOfRange items(range, bound, report, visitor);
  scan_dated_section(reader, items, whole_text);
  // Must follow the scan: it picks the crowded days from the finished counts, and until then
  // admits_recurring lets every entry through.
  bound.end_of_dated_section();
  return items.earliest_year();
}

namespace {

class EarliestYear final : public DayRecordVisitor {
 public:
  bool wants(DateBytes date, std::uint64_t /*record_offset*/) override {
    if (const auto day = real_day(date); day && (!earliest_ || day->year() < *earliest_)) {
      earliest_ = day->year();
    }
    return false;
  }
  void note(DateBytes /*date*/, std::string_view /*note*/, std::uint64_t /*offset*/) override {}
  void entry(DateBytes /*date*/, const DatedEntry& /*entry*/) override {}
  void damaged(const FileError& /*fault*/) override {}

  [[nodiscard]] std::optional<year> earliest() const { return earliest_; }

 private:
  std::optional<year> earliest_;
};

}  // namespace

std::optional<std::optional<year>> scan_earliest_dated_year(ByteReader& reader) {
  try {
    check_header(reader);
    EarliestYear visitor;
    scan_dated_section(reader, visitor, 0);
    // An empty year still makes an engaged outer optional, which tells a file with no real day
    // from a scan that failed.
    return visitor.earliest();
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace doket
