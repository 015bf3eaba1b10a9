// The formats doket-export writes: one row each, in the order --help lists
// them. The table feeds the help, the check of --format and the choice of
// what each run writes to.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace doket {

// vdir: a folder of one iCalendar file per event, named by --output; json:
// the agenda as one JSON document; html: a page of month calendars
// (export/html_calendar.h).
enum class ExportFormat { ics, text, json, vdir, html };

struct ExportFormatRow {
  ExportFormat format;
  std::string_view name;  // as --format names it
  std::string_view help;  // what it writes, for --help
  // --output names a folder, which must be given.
  bool writes_a_folder = false;
  // Without --from, the days are today and the six after it, not the
  // whole file.
  bool shows_a_week = false;
  // Without --from, the days are this month's; without --to, they end with
  // the month of the first.
  bool shows_a_month = false;
};

// The first row is the default.
inline constexpr std::array<ExportFormatRow, 5> export_formats{{
    {.format = ExportFormat::ics,
     .name = "ics",
     .help = "the whole file as a calendar (the default)"},
    {.format = ExportFormat::text,
     .name = "text",
     .help = "an agenda, each day as doket lists it",
     .shows_a_week = true},
    {.format = ExportFormat::json,
     .name = "json",
     .help = "the agenda as one JSON document, for scripts",
     .shows_a_week = true},
    {.format = ExportFormat::vdir,
     .name = "vdir",
     .help = "a folder (--output) of one file per event",
     .writes_a_folder = true},
    {.format = ExportFormat::html,
     .name = "html",
     .help = "month calendars on a page to print",
     .shows_a_month = true},
}};

// The row of the format named `name`; nullopt when there is none.
std::optional<ExportFormatRow> find_export_format(std::string_view name);

// The row of `format`.
const ExportFormatRow& row_of(ExportFormat format);

// The names of every format, as a sentence lists them: "ics, text, json or
// vdir".
std::string export_format_names();

// The formats' lines of --help: each "NAME: HELP", the first after
// `first_indent`, the others after as many spaces, ";" between them.
std::string export_format_help(std::string_view first_indent);

}  // namespace doket
