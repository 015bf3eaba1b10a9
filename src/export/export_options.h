// doket-export's command line:
//
//   doket-export [--format=ics|text|json|vdir|html] [--from=DATE] [--to=DATE] [--output=FILE]
//                [--duration=MINUTES] [--week-start=monday|sunday]
//                [--time-zone=ZONE|local|floating]
//                [--all-days] [--verbose] [--quiet] FILE
//   doket-export --help | --version
//
// DATE is YYYY-MM-DD, "today", or +N / -N days from today, within the years
// an appointment file can hold, 1900 to 2155. FILE "-" is standard input,
// --output=- standard output.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "export/export_formats.h"
#include "schedule/day_range.h"
#include "schedule/today.h"  // iso_date

namespace doket {

// The days an appointment file can name: its year byte counts from 1900.
inline constexpr DayRange file_days{std::chrono::sys_days{std::chrono::year{1900} / 1 / 1},
                                    std::chrono::sys_days{std::chrono::year{2155} / 12 / 31}};

// --time-zone's values that name no zone: the system's, and none.
inline constexpr std::string_view local_zone = "local";
inline constexpr std::string_view floating_times = "floating";

struct ExportOptions {
  ExportFormat format = ExportFormat::ics;
  DayRange range = file_days;
  // No --from for the calendar: it begins with the file's earliest year
  // (see IcsCalendar), this year when the file names none.
  bool first_year_from_file = false;
  std::string output;     // empty: standard output
  int event_minutes = 1;  // a timed event's length in a calendar
  // The first column of the month calendar's weeks. Monday, as ISO 8601
  // has it and as the ISO dates the other formats write suggest.
  std::chrono::weekday week_start = std::chrono::Monday;
  std::string path;  // the appointment file; "-" is standard input
  // A calendar's zone: a zone's name (time_zone/zone_files.h), local_zone
  // or floating_times (json's default: its times as the file has them).
  std::string time_zone = std::string(local_zone);
  // Name each item left out; for vdir, also say what the run did.
  bool verbose = false;
  // For json: every day of the range, also one with nothing.
  bool all_days = false;
  // No line of progress on a terminal.
  bool quiet = false;
};

// FILE as the command line names standard input.
inline constexpr std::string_view standard_input_path = "-";

// What the command line asks for when it is not an export.
struct ShowText {
  std::string text;  // the help or version text, for standard output
};
struct UsageError {
  // One line, without the program's name. It quotes values as typed: the
  // caller renders it as paths are.
  std::string reason;
};
struct ClockNeeded {};  // a date relative to today, with no clock to read

using ParsedCommandLine = std::variant<ExportOptions, ShowText, UsageError, ClockNeeded>;

// Parses args (argument 0 first). `today` is the local date when the clock
// could be read; it is looked at only for "today", +N, -N and the default
// ranges of the text format (today and the six days after it) and of html
// (this month).
ParsedCommandLine parse_export_command_line(const std::vector<std::string>& args,
                                            std::optional<std::chrono::year_month_day> today);

// Parses one DATE against today; nullopt when it is not one, or lies outside
// 1900-01-01 to 2155-12-31. Throws nothing.
std::optional<std::chrono::sys_days> parse_export_date(const std::string& text,
                                                       std::chrono::sys_days today);

}  // namespace doket
