#include "export/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <sstream>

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

ParsedCommandLine parse_export_command_line(const std::vector<std::string>& args,
                                            std::optional<year_month_day> today) {
  CLI::App app{
      "Exports a Sidekick Plus appointment file as an iCalendar (RFC 5545) file, or shows\n"
      "an agenda of the days asked for.",
      "doket-export"};
  app.set_version_flag("--version", std::string("doket-export ") + export_version);
  std::string format = "ics";
  std::string from;
  std::string to;
  ExportOptions options;
  app.add_option("--format", format, "ics (the default: the whole file) or text (an agenda)")
      ->check(CLI::IsMember({"ics", "text"}));
  app.add_option("--from", from,
                 "first day: YYYY-MM-DD, today, or +N / -N days from today (default: for ics "
                 "1900-01-01, for text today)");
  app.add_option("--to", to, "last day, in the same forms (default: for ics 2155-12-31, for "
                             "text six days after --from)");
  app.add_option("--output", options.output,
                 "write to FILE, which is replaced only when the export succeeds (default: "
                 "standard output)");
  app.add_option("FILE", options.path, "the appointment file")->required();
  app.footer(
      "Exit status: 0 done; 1 usage error; 2 not an appointment file, or damaged (what could\n"
      "be read is exported); 3 write error; 4 out of memory, or the clock cannot be read;\n"
      "255 the file could not be opened.\n");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program's name
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return ShowText{app.help()};
  } catch (const CLI::CallForVersion&) {
    return ShowText{app.version() + "\n"};
  } catch (const CLI::ParseError& error) {
    return UsageError{error.what()};
  }

  options.format = format == "text" ? ExportFormat::text : ExportFormat::ics;
  const bool relative = from == "today" || to == "today" || (!from.empty() && (from[0] == '+' || from[0] == '-')) ||
                        (!to.empty() && (to[0] == '+' || to[0] == '-'));
  const bool needs_today = relative || (options.format == ExportFormat::text && from.empty());
  if (needs_today && !today) return ClockNeeded{};
  const sys_days now = today ? sys_days{*today} : file_days.first;

  if (options.format == ExportFormat::text) {
    options.range = {now, std::min(now + days{6}, file_days.last)};
  }
  if (!from.empty()) {
    const auto day = parse_export_date(from, now);
    if (!day) return UsageError{"--from: '" + from + "' is not a date from 1900-01-01 to 2155-12-31 (YYYY-MM-DD, today, +N or -N)"};
    options.range.first = *day;
    if (options.format == ExportFormat::text && to.empty()) {
      options.range.last = std::min(*day + days{6}, file_days.last);
    }
  }
  if (!to.empty()) {
    const auto day = parse_export_date(to, now);
    if (!day) return UsageError{"--to: '" + to + "' is not a date from 1900-01-01 to 2155-12-31 (YYYY-MM-DD, today, +N or -N)"};
    options.range.last = *day;
  }
  if (options.range.first > options.range.last) {
    return UsageError{"--from is after --to"};
  }
  return options;
}

}  // namespace doket
