// The month calendar: one HTML page (UTF-8, no scripts, nothing fetched,
// its CSS inline) with a table for each month that has a day of the range.
// A table's rows are weeks, its columns weekdays from the week's first; a
// day's cell holds its notes, then its appointments as the agenda lists
// them ("09:30 Team meeting": sorted as doket sorts them, times in 12-hour
// form, texts cut to 39 characters). Days of the month outside the range
// are shown empty and greyed; today's cell is marked. Printed, each month
// begins a landscape page (A4 or Letter, as the printer has), its name and
// weekdays repeated on each page it fills; a cell grows with what it holds
// and no appointment is cut by a page break. The page follows the reader's
// dark or light scheme and prints black on white.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "appointment_file/byte_reader.h"
#include "schedule/day_range.h"
#include "schedule/file_report.h"

namespace doket {

struct HtmlCalendar {
  std::string name;  // the page's title, UTF-8
  DayRange range;
  std::chrono::weekday week_start = std::chrono::Monday;  // a table's first column
  std::optional<std::chrono::sys_days> today;             // marked where it shows
};

// Reads the file from its start and writes the page to `sink`, each day as
// soon as it is complete: memory follows the file's dated items in the range
// and its rules, and never the range. Returns false, having written nothing,
// when the header is not an appointment file's. A fault that ends the
// reading early is reported, and the page shows what was read before it.
bool export_html(ByteReader& reader, const HtmlCalendar& calendar, const FileReport& report,
                 const std::function<void(std::string_view)>& sink);

}  // namespace doket
