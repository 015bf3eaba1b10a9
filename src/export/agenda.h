// The agenda: for each day of a range that has anything, a line with the
// weekday and the ISO date ("Tuesday 2026-12-22"), the day's notes, then the
// day's appointments exactly as doket lists them (sorted by time, in
// 12-hour form, texts cut to 39 characters, rendered as the console asks);
// an empty line between days. No paging and no screen clearing.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "appointment_file/byte_reader.h"
#include "console/console.h"
#include "export/range_reading.h"
#include "schedule/day_list.h"
#include "schedule/file_report.h"

namespace doket {

// What an agenda's format makes of its days, one at a time, in date order.
class AgendaDayWriter {
 public:
  virtual ~AgendaDayWriter() = default;
  // A day of the range: its notes in file order, then its appointments as
  // doket lists them, sorted by time (texts cut to max_text_length).
  virtual void day(std::chrono::sys_days day, const std::vector<std::string>& notes,
                   const DayList& entries) = 0;
};

// The agenda's days as a format of the reading: the dated items of the
// range are gathered as they come (the dated section names its days in any
// order); at the end the days are handed on in order, the recurring entries
// worked out a month at a time, so that memory follows the file, not the
// range.
class AgendaDays final : public RangeVisitor {
 public:
  // every_day: hand on each day of the range, also one with nothing.
  AgendaDays(DayRange range, AgendaDayWriter& writer, bool every_day = false)
      : range_(range), writer_(writer), every_day_(every_day) {}

  void dated(const DatedItem& item) override;
  void recurring(const RecurringEntry& entry, DayRange range, DayListBound& bound) override;
  void end(DayListBound& bound) override;

 private:
  // A day's dated items; a list starts small, so that a range of many days
  // costs what its items do.
  struct Day {
    std::vector<std::string> notes;
    DayList list;
  };

  DayRange range_;
  AgendaDayWriter& writer_;
  bool every_day_;
  std::map<std::chrono::sys_days, Day> dated_;
  std::vector<RecurringEntry> entries_;
};

// Reads the file from its start and prints the agenda of `range`, each day
// as soon as it is complete: memory grows with the file's dated items in
// the range and its rules, and one day's list, never with the range.
// Returns false, having printed nothing, when the header is not an
// appointment file's. A fault that ends the reading early is reported, and
// the agenda shows what was read before it. A day whose list passes doket's
// bound shows what doket lists, and the fault is reported.
bool print_agenda(ByteReader& reader, DayRange range, const FileReport& report, Console& console);

}  // namespace doket
