// The agenda: for each day of a range that has anything, a line with the
// weekday and the ISO date ("Tuesday 2026-12-22"), the day's notes, then the
// day's appointments exactly as doket lists them (sorted by time, in
// 12-hour form, texts cut to 39 characters, rendered as the console asks);
// an empty line between days. No paging and no screen clearing.
#pragma once

#include <chrono>

#include "appointment_file/byte_reader.h"
#include "console/console.h"
#include "export/day_by_day.h"
#include "schedule/file_report.h"

namespace doket {

// The agenda as a format of the reading: each day printed as soon as it is
// complete.
class AgendaPrinter final : public DayByDay {
 public:
  AgendaPrinter(DayRange range, Console& console) : DayByDay(range), console_(console) {}

 private:
  void day(std::chrono::sys_days date, const DayItems& items) override;

  Console& console_;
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
