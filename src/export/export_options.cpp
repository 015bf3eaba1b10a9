/*
 * Turns doket-export's arguments into checked ExportOptions, a text to show, a usage error or a
 * request for the clock. parse_arguments has CLI11 collect the raw strings into GivenOptions, and
 * answers help and version itself. parse_export_command_line then refuses repeated and empty
 * values, finds the format's row and checks the options that depend on it. with_range comes last
 * and works out the days from the dates given or the row's defaults. The order matters: later
 * steps read a list's first element on the strength of the earlier checks.
 */
#include "export/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>
#include <variant>

#include "export/event_writer.h"
#include "export/version.h"
#include "time_zone/zone_files.h"

namespace doket {

namespace {

using namespace std::chrono;

// Digits only, all of text, as an int; nullopt otherwise (or on overflow).
std::optional<int> digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  // from_chars would also take a leading minus, so the callers check is_digits first. A number too
  // large for int comes back as an error, and text left over, as in "12x", shows as an end short
  // of the last character.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both ends of file_days count as inside: 1900-01-01 and 2155-12-31 pass.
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
    // The sign is cut off before the digit check, so "+" alone and "+-3" are both refused.
    const std::string_view count = std::string_view(text).substr(1);
    // Far more days than the years a file holds is no date either.
    if (!is_digits(count) || count.size() > 6) return std::nullopt;
    // With one to six digits the optional holds a value and neither the conversion nor the
    // negation can overflow. From 2024-02-27, "+7" gives 2024-03-05.
    const int n = *digits(count);
    return in_file_days(today + days{text[0] == '+' ? n : -n});
  }
  // The length and the dashes are checked first, so that the substr positions below exist;
  // 2024-2-5 is refused here.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::string_view all(text);
  if (!is_digits(all.substr(0, 4)) || !is_digits(all.substr(5, 2)) ||
      !is_digits(all.substr(8, 2))) {
    return std::nullopt;
  }
  const year_month_day date{year{*digits(all.substr(0, 4))},
                            month{static_cast<unsigned>(*digits(all.substr(5, 2)))},
                            day{static_cast<unsigned>(*digits(all.substr(8, 2)))}};
  // Has to come before the conversion to sys_days, which would quietly carry 2023-02-30 over to 2
  // March.
  if (!date.ok()) return std::nullopt;
  return in_file_days(sys_days{date});
}

namespace {

// The help, fitted to 80 columns and 25 lines (a console window's); the
// options are CLI11's to parse.
constexpr std::string_view help_before_formats =
    "Usage: doket-export [OPTION]... FILE\n"
    "Exports a Sidekick Plus appointment file as an iCalendar (RFC 5545) file, or\n"
    "shows an agenda of the days asked for. FILE - is standard input.\n"
    "\n"
    "Options:\n";
constexpr std::string_view help_after_formats =
    "  --from=DATE      the first day (default: today; for html the 1st of this\n"
    "                   month; for ics, vdir 1 January of the first year it names)\n"
    "  --to=DATE        the last day (default: six days after --from; for html the\n"
    "                   month's last day; for ics and vdir 2155-12-31)\n"
    "  --week-start=DAY  monday (the default) or sunday: html's first column\n"
    "  --duration=MIN   each timed event's length in minutes, 1 to 1440 (default 1)\n"
    "  --time-zone=ZONE  times in ZONE (Europe/Berlin), local (default) or floating\n"
    "  --output=FILE    write to FILE, replaced once the export is whole (-: stdout)\n"
    "  --all-days       for json: every day of the range, also one with nothing\n"
    "  --verbose        name each item left out; for vdir, count the files it wrote\n"
    "  --quiet          no line of progress on a terminal for a long vdir run\n"
    "  -h, --help, --version  show this help, or the version, and exit\n"
    "\n"
    "DATE is YYYY-MM-DD, today, or +N / -N days from today (1900-01-01 to\n"
    "2155-12-31). Options begin with --: an argument that begins with / is a file.\n";

std::string help_text() {
  // The label is 19 characters long, so export_format_help puts 19 spaces before each later format
  // and the names line up.
  return std::string(help_before_formats) + export_format_help("  --format=FORMAT  ") +
         std::string(help_after_formats);
}

// What the command line gives, before it is checked: each option that
// takes a value as a list, so that one given twice is told in plain words.
struct GivenOptions {
  // In each of these lists, empty means the option was not given and more than one element means
  // it was repeated.
  std::vector<std::string> format;
  std::vector<std::string> from;
  std::vector<std::string> to;
  std::vector<std::string> output;
  std::vector<std::string> duration;
  std::vector<std::string> week_start;
  std::vector<std::string> time_zone;
  bool help = false;
  bool version = false;
  bool verbose = false;
  bool all_days = false;
  bool quiet = false;
  std::string path;

  // One row per option that takes a value, with a pointer to the list that receives it. The search
  // for empty values, the registration with CLI11 and the check for repeats all loop over the
  // table, so a new option needs its list, its row and a larger array size.
  struct Valued {
    std::string_view name;
    std::string_view type_name;  // for CLI11's messages
    std::vector<std::string> GivenOptions::*values;
  };
  static constexpr std::array<Valued, 7> valued{
      {{"--format", "FORMAT", &GivenOptions::format},
       {"--from", "DATE", &GivenOptions::from},
       {"--to", "DATE", &GivenOptions::to},
       {"--output", "FILE", &GivenOptions::output},
       {"--duration", "MINUTES", &GivenOptions::duration},
       {"--week-start", "DAY", &GivenOptions::week_start},
       {"--time-zone", "ZONE", &GivenOptions::time_zone}}};
};

// A whole number of minutes from 1 to max_event_minutes, in decimal digits
// only (no sign, no space).
std::optional<int> parse_minutes(const std::string& text) {
  // The limit of four digits and the test for empty text keep std::stoi from throwing. "0030" is
  // 30, while "00030" is refused.
  if (text.empty() || text.size() > 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int minutes = std::stoi(text);
  if (minutes < 1 || minutes > max_event_minutes) return std::nullopt;
  return minutes;
}

// The days a week may begin with in the month calendar.
std::optional<weekday> parse_week_start(const std::string& text) {
  if (text == "monday") return Monday;
  if (text == "sunday") return Sunday;
  return std::nullopt;
}

// Looks at the first character only, so "+x" counts as relative too: without a clock it leads to
// ClockNeeded before parse_export_date can refuse it.
bool is_relative(const std::string& date) {
  return date == "today" || (!date.empty() && (date[0] == '+' || date[0] == '-'));
}

std::string not_a_date(std::string_view option, const std::string& value) {
  return std::string(option) + ": '" + value +
         "' is not a date from 1900-01-01 to 2155-12-31 (YYYY-MM-DD, today, +N or -N)";
}

// The options of args (argument 0 first) as CLI11 parses them; the help, the
// version or a usage error when that is what the line asks for.
std::variant<GivenOptions, ShowText, UsageError> parse_arguments(
    const std::vector<std::string>& args) {
  // "--output=" would have CLI11 take the next argument as its value.
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    for (const GivenOptions::Valued& option : GivenOptions::valued) {
      // Matches the name and "=" with nothing after it: "--to=" does, "--to=today" does not.
      // Arguments from "--" on are not looked at, as they are no options.
      if (args[i].size() == option.name.size() + 1 && args[i].starts_with(option.name) &&
          args[i].back() == '=') {
        return UsageError{std::string(option.name) + " is given an empty value"};
      }
    }
  }

  GivenOptions given;
  CLI::App app{"", "doket-export"};
  // On Windows CLI11 would otherwise read /name as an option.
  app.allow_windows_style_options(false);
  // Takes away CLI11's own help flag, which ends the parse by throwing; --help is then a plain
  // flag like --version.
  app.set_help_flag();
  app.add_flag("-h,--help", given.help);
  app.add_flag("--version", given.version);
  for (const GivenOptions::Valued& option : GivenOptions::valued) {
    // TakeAll keeps each value of a repeated option, for parse_export_command_line to report. One
    // value per occurrence, with no extras, keeps "--from today FILE" from taking FILE as a second
    // date.
    app.add_option(std::string(option.name), given.*option.values)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name(std::string(option.type_name));
  }
  app.add_flag("--verbose", given.verbose);
  app.add_flag("--all-days", given.all_days);
  app.add_flag("--quiet", given.quiet);
  app.add_option("FILE", given.path)->required();

  // CLI11 takes a vector's arguments from the back, so they are handed over in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program's name
  // Held back rather than returned at once: "--help" alone fails for want of FILE, yet has to show
  // the help.
  std::optional<UsageError> error;
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    error = UsageError{failure.what()};
  }
  // The help and the version are shown whatever else the line holds.
  if (given.help) return ShowText{help_text()};
  if (given.version) return ShowText{std::string("doket-export ") + export_version + "\n"};
  if (error) return *error;
  return given;
}

// The days to export: as --from and --to say, else the format's default.
std::variant<ExportOptions, UsageError, ClockNeeded> with_range(
    ExportOptions options, const GivenOptions& given, const ExportFormatRow& row,
    std::optional<year_month_day> today) {
  const bool shows_days_of_now = row.shows_a_week || row.shows_a_month;
  // The clock is needed for a relative date, or for a default first day that depends on it. An
  // agenda with an absolute --from does without: its default last day follows from the first.
  const bool needs_today = (!given.from.empty() && is_relative(given.from[0])) ||
                           (!given.to.empty() && is_relative(given.to[0])) ||
                           (shows_days_of_now && given.from.empty());
  if (needs_today && !today) return ClockNeeded{};
  // Without a clock this is only a filler: past the check above, absolute dates ignore it and the
  // defaults built on it do not apply.
  const sys_days now = today ? sys_days{*today} : file_days.first;

  std::optional<sys_days> first;
  std::optional<sys_days> last;
  if (!given.from.empty()) {
    first = parse_export_date(given.from[0], now);
    if (!first) return UsageError{not_a_date("--from", given.from[0])};
  }
  if (!given.to.empty()) {
    last = parse_export_date(given.to[0], now);
    if (!last) return UsageError{not_a_date("--to", given.to[0])};
  }
  // Equal days are allowed and give a range of one day.
  if (first && last && *first > *last) {
    return UsageError{"--from " + given.from[0] + " is after --to " + given.to[0]};
  }
  if (row.shows_a_week) {
    // With --to alone the range begins today, so an earlier last day would turn it upside down.
    if (!first && last && *last < now) {
      return UsageError{"--to " + given.to[0] + " is before the default --from, today"};
    }
    options.range.first = first.value_or(now);
    // Six days on makes seven in all, cut at the last day a file can name: from 2155-12-29 the
    // range ends on 2155-12-31, not in 2156.
    options.range.last = last.value_or(std::min(options.range.first + days{6}, file_days.last));
  } else if (row.shows_a_month) {
    const year_month_day this_month{now};
    const sys_days month_start{this_month.year() / this_month.month() / 1};
    // Compared with the 1st and not with today: on 2024-05-20, --to=2024-05-10 is accepted and
    // gives 1 to 10 May.
    if (!first && last && *last < month_start) {
      return UsageError{"--to " + given.to[0] +
                        " is before the default --from, the 1st of this month"};
    }
    options.range.first = first.value_or(month_start);
    const year_month_day first_month{options.range.first};
    // The default end belongs to the first day's month, not to today's: --from=2024-02-10 ends on
    // 2024-02-29. std::chrono::last is written out because the local variable last hides it.
    options.range.last =
        last.value_or(sys_days{first_month.year() / first_month.month() / std::chrono::last});
  } else {
    options.range.first = first.value_or(file_days.first);
    options.range.last = last.value_or(file_days.last);
    // Lets a missing --from be told apart from an explicit --from=1900-01-01, which gives the same
    // range.
    options.first_year_from_file = !first;
  }
  return options;
}

}  // namespace

ParsedCommandLine parse_export_command_line(const std::vector<std::string>& args,
                                            std::optional<year_month_day> today) {
  auto parsed = parse_arguments(args);
  if (auto* text = std::get_if<ShowText>(&parsed)) return std::move(*text);
  if (auto* usage = std::get_if<UsageError>(&parsed)) return std::move(*usage);
  const GivenOptions& given = std::get<GivenOptions>(parsed);

  // After this loop each list holds nothing or one non-empty string, which lets the code below and
  // with_range read element 0 after a mere empty() test. A repeat is refused even when both values
  // agree.
  for (const GivenOptions::Valued& option : GivenOptions::valued) {
    const std::vector<std::string>& values = given.*option.values;
    if (values.size() > 1) return UsageError{std::string(option.name) + " is given twice"};
    // Catches an empty value that is an argument of its own, as in --output "", which
    // parse_arguments does not look for.
    if (values.size() == 1 && values.front().empty()) {
      return UsageError{std::string(option.name) + " is given an empty value"};
    }
  }
  const std::optional<ExportFormatRow> row =
      given.format.empty() ? export_formats.front() : find_export_format(given.format[0]);
  if (!row) {
    return UsageError{"--format: '" + given.format[0] + "' is not " + export_format_names()};
  }
  ExportOptions options;
  options.format = row->format;
  options.verbose = given.verbose;
  if (given.all_days && row->format != ExportFormat::json) {
    return UsageError{"--all-days is for --format=json"};
  }
  options.all_days = given.all_days;
  options.quiet = given.quiet;
  options.path = given.path;
  if (!given.output.empty() && given.output[0] != "-") options.output = given.output[0];
  if (!given.duration.empty()) {
    // The two flags together cover text, json and html, which leaves ics and vdir.
    if (row->shows_a_week || row->shows_a_month) {
      return UsageError{"--duration is for a calendar (--format=ics or vdir): --format=" +
                        std::string(row->name) + " shows no lengths"};
    }
    const std::optional<int> minutes = parse_minutes(given.duration[0]);
    if (!minutes) {
      return UsageError{"--duration: '" + given.duration[0] +
                        "' is not a number of minutes from 1 to " +
                        std::to_string(max_event_minutes)};
    }
    options.event_minutes = *minutes;
  }
  if (!given.week_start.empty()) {
    if (row->format != ExportFormat::html) {
      return UsageError{"--week-start is for the month calendar (--format=html)"};
    }
    const std::optional<weekday> week_start = parse_week_start(given.week_start[0]);
    if (!week_start) {
      return UsageError{"--week-start: '" + given.week_start[0] + "' is not monday or sunday"};
    }
    options.week_start = *week_start;
  }
  // Without the option, ics and vdir keep local_zone, the initial value in ExportOptions, while
  // json is switched to floating_times.
  if (!given.time_zone.empty()) {
    if (row->format == ExportFormat::text || row->format == ExportFormat::html) {
      return UsageError{
          "--time-zone is for --format=ics, vdir or json: the agenda and the month "
          "calendar show the file's times as they are"};
    }
    const std::string& zone = given.time_zone[0];
    // The two words that name no zone are accepted before is_zone_name is asked.
    if (zone != local_zone && zone != floating_times && !is_zone_name(zone)) {
      return UsageError{"--time-zone: '" + zone +
                        "' is not a zone's name (such as Europe/Berlin), local or floating"};
    }
    options.time_zone = zone;
  } else if (row->format == ExportFormat::json) {
    // A script's agenda shows each time's offset only when asked for a zone.
    options.time_zone = std::string(floating_times);
  }
  // Refuses --output=- as well, since "-" was left as an empty output above.
  if (row->writes_a_folder && options.output.empty()) {
    return UsageError{"--format=" + std::string(row->name) +
                      " needs --output=DIR, the folder to keep in step"};
  }
  // with_range returns one of three types, and the visit moves whichever it holds into the wider
  // ParsedCommandLine. As it runs last, an ics export with both --duration=0 and a bad --from is
  // told about the duration.
  return std::visit(
      [](auto&& result) -> ParsedCommandLine { return std::forward<decltype(result)>(result); },
      with_range(std::move(options), given, *row, today));
}

}  // namespace doket
