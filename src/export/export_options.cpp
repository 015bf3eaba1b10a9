#include "export/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include "export/version.h"

namespace doket {

namespace {

using namespace std::chrono;

// Digits only, all of text, as an int; nullopt otherwise (or on overflow).
std::optional<int> digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<sys_days> in_file_days(sys_days day) {
  if (day < file_days.first || day > file_days.last) return std::nullopt;
  return day;
}

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<sys_days> parse_export_date(const std::string& text, sys_days today) {
  if (text == "today") return in_file_days(today);
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    const std::string_view count = std::string_view(text).substr(1);
    // Far more days than the years a file holds is no date either.
    if (!is_digits(count) || count.size() > 6) return std::nullopt;
    const int n = *digits(count);
    return in_file_days(today + days{text[0] == '+' ? n : -n});
  }
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::string_view all(text);
  if (!is_digits(all.substr(0, 4)) || !is_digits(all.substr(5, 2)) ||
      !is_digits(all.substr(8, 2))) {
    return std::nullopt;
  }
  const year_month_day date{year{*digits(all.substr(0, 4))},
                            month{static_cast<unsigned>(*digits(all.substr(5, 2)))},
                            day{static_cast<unsigned>(*digits(all.substr(8, 2)))}};
  if (!date.ok()) return std::nullopt;
  return in_file_days(sys_days{date});
}

namespace {

// The help, fitted to 80 columns; the options are CLI11's to parse.
constexpr std::string_view help_before_formats =
    "Usage: doket-export [OPTION]... FILE\n"
    "Exports a Sidekick Plus appointment file as an iCalendar (RFC 5545) file, or\n"
    "shows an agenda of the days asked for. FILE - is standard input.\n"
    "\n"
    "Options:\n";
constexpr std::string_view help_after_formats =
    "  --from=DATE      the first day (default: for ics 1 January of the earliest\n"
    "                   year the file's dated section names, for text today)\n"
    "  --to=DATE        the last day (default: for ics 2155-12-31, for text six\n"
    "                   days after --from)\n"
    "  --output=FILE    write to FILE, which is replaced only when the export is\n"
    "                   complete (default, and -: standard output)\n"
    "  --verbose        name each item left out, not only how many; for vdir, also\n"
    "                   how many files were written, left unchanged and removed\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "DATE is YYYY-MM-DD, today, or +N / -N days from today, from 1900-01-01 to\n"
    "2155-12-31. Options begin with --, on every system: an argument that begins\n"
    "with / is a file.\n"
    "\n"
    "Exit status: 0 done; 1 usage error; 2 not an appointment file, or damaged (what\n"
    "could be read is exported); 3 write error; 4 out of memory, or the clock cannot\n"
    "be read; 255 the file could not be opened.\n";

std::string help_text() {
  return std::string(help_before_formats) + export_format_help("  --format=FORMAT  ") +
         std::string(help_after_formats);
}

// The options that take a value.
constexpr std::array<std::string_view, 4> valued_options{"--format", "--from", "--to", "--output"};

bool is_relative(const std::string& date) {
  return date == "today" || (!date.empty() && (date[0] == '+' || date[0] == '-'));
}

std::string not_a_date(std::string_view option, const std::string& value) {
  return std::string(option) + ": '" + value +
         "' is not a date from 1900-01-01 to 2155-12-31 (YYYY-MM-DD, today, +N or -N)";
}

}  // namespace

ParsedCommandLine parse_export_command_line(const std::vector<std::string>& args,
                                            std::optional<year_month_day> today) {
  // "--output=" would have CLI11 take the next argument as its value.
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    for (const std::string_view option : valued_options) {
      if (args[i].size() == option.size() + 1 && args[i].starts_with(option) &&
          args[i].back() == '=') {
        return UsageError{std::string(option) + " is given an empty value"};
      }
    }
  }

  CLI::App app{"", "doket-export"};
  app.allow_windows_style_options(false);
  app.set_help_flag();
  bool help = false;
  bool version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  // Each a list, so that an option given twice is told in plain words.
  std::vector<std::string> format;
  std::vector<std::string> from;
  std::vector<std::string> to;
  std::vector<std::string> output;
  const auto take_all = CLI::MultiOptionPolicy::TakeAll;
  app.add_option("--format", format)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(take_all)
      ->type_name("FORMAT");
  app.add_option("--from", from)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(take_all)
      ->type_name("DATE");
  app.add_option("--to", to)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(take_all)
      ->type_name("DATE");
  app.add_option("--output", output)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(take_all)
      ->type_name("FILE");
  ExportOptions options;
  app.add_flag("--verbose", options.verbose);
  app.add_option("FILE", options.path)->required();

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program's name
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // The help and the version are shown whatever else the line holds.
    if (help) return ShowText{help_text()};
    if (version) return ShowText{std::string("doket-export ") + export_version + "\n"};
    return UsageError{error.what()};
  }
  if (help) return ShowText{help_text()};
  if (version) return ShowText{std::string("doket-export ") + export_version + "\n"};

  const std::array<std::pair<std::string_view, const std::vector<std::string>*>, 4> given{
      {{"--format", &format}, {"--from", &from}, {"--to", &to}, {"--output", &output}}};
  for (const auto& [option, values] : given) {
    if (values->size() > 1) return UsageError{std::string(option) + " is given twice"};
    if (values->size() == 1 && values->front().empty()) {
      return UsageError{std::string(option) + " is given an empty value"};
    }
  }
  const std::optional<ExportFormatRow> row =
      format.empty() ? export_formats.front() : find_export_format(format[0]);
  if (!row) return UsageError{"--format: '" + format[0] + "' is not " + export_format_names()};
  options.format = row->format;
  if (!output.empty() && output[0] != "-") options.output = output[0];
  if (row->writes_a_folder && options.output.empty()) {
    return UsageError{"--format=" + std::string(row->name) +
                      " needs --output=DIR, the folder to keep in step"};
  }
  const bool shows_a_week = row->shows_a_week;

  const bool needs_today = (!from.empty() && is_relative(from[0])) ||
                           (!to.empty() && is_relative(to[0])) || (shows_a_week && from.empty());
  if (needs_today && !today) return ClockNeeded{};
  const sys_days now = today ? sys_days{*today} : file_days.first;

  std::optional<sys_days> first;
  std::optional<sys_days> last;
  if (!from.empty()) {
    first = parse_export_date(from[0], now);
    if (!first) return UsageError{not_a_date("--from", from[0])};
  }
  if (!to.empty()) {
    last = parse_export_date(to[0], now);
    if (!last) return UsageError{not_a_date("--to", to[0])};
  }
  if (first && last && *first > *last) {
    return UsageError{"--from " + from[0] + " is after --to " + to[0]};
  }
  if (shows_a_week) {
    if (!first && last && *last < now) {
      return UsageError{"--to " + to[0] + " is before the default --from, today"};
    }
    options.range.first = first.value_or(now);
    options.range.last = last.value_or(std::min(options.range.first + days{6}, file_days.last));
  } else {
    options.range.first = first.value_or(file_days.first);
    options.range.last = last.value_or(file_days.last);
    options.first_year_from_file = !first;
  }
  return options;
}

}  // namespace doket
