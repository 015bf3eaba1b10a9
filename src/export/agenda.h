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

// The agenda as a format of the reading: the dated items of the range are
// gathered as they come (the dated section names its days in any order);
// at the end the days are printed in order, the recurring entries worked
// out a month at a time, so that memory follows the file, not the range.
class AgendaPrinter final : public RangeVisitor {
 public:
  AgendaPrinter(DayRange range, Console& console) : range_(range), console_(console) {}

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
  void print_day(std::chrono::sys_days day, Day& items);

  DayRange range_;
  Console& console_;
  std::map<std::chrono::sys_days, Day> dated_;
  std::vector<RecurringEntry> entries_;
  bool first_day_ = true;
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
