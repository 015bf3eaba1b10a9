// doket-export: the whole appointment file as an iCalendar file, or an
// agenda or month calendars of any days.
//
//   doket-export [--format=ics|text|json|vdir|html] [--from=DATE] [--to=DATE]
//                [--output=FILE] [--duration=MINUTES] [--week-start=monday|sunday]
//                [--time-zone=ZONE|local|floating] [--all-days] [--verbose] [--quiet] FILE
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "appointment_file/byte_reader.h"
#include "appointment_file/file_error.h"
#include "console/file_text.h"
#include "console/output_error.h"
#include "console/path_text.h"
#include "console/progress_line.h"
#include "export/agenda.h"
#include "export/calendar_beside.h"
#include "export/dated_reading.h"
#include "export/export_options.h"
#include "export/html_calendar.h"
#include "export/ics_export.h"
#include "export/json_agenda.h"
#include "export/vdir_export.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/export_output.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/system_zone.h"
#include "platform/vdir_folder.h"
#include "programs/exit_status.h"
#include "schedule/left_out.h"
#include "time_zone/zone_files.h"

namespace doket {
namespace {

constexpr const char* program = "doket-export";

// The line of progress on the terminal, while a run shows one: a message
// takes its place.
ProgressLine* progress_shown = nullptr;

void say(const std::string& line) {
  if (progress_shown != nullptr) progress_shown->clear();
  write_diagnostic(std::string(program) + ": " + line + "\n");
}

// Paths as messages show them: control bytes, and what the locale cannot
// show, as "?". Rendered once: a damaged file may bring many messages.
struct ShownPaths {
  explicit ShownPaths(const ExportOptions& options)
      : file(options.path == standard_input_path
                 ? std::string("standard input")
                 : render_path(options.path, locale_text_rendering())),
        output(render_path(options.output, locale_text_rendering())) {}
  std::string file;
  std::string output;
};

// The file's name without its folder and its extension, as UTF-8 without
// control characters (what is not, as "?").
std::string calendar_name(const std::string& path) {
  if (path == standard_input_path) return "appointments";
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return render_path(name, TextRendering::utf8_glyphs);
}

// With no --from, the calendar begins with the file's earliest year; when
// the file names none, with this year (the file's own when the clock cannot
// be read).
std::optional<std::chrono::year> year_if_none_named(
    const ExportOptions& options, const AppointmentFile& file,
    const std::optional<std::chrono::year_month_day>& today) {
  if (!options.first_year_from_file) return std::nullopt;
  if (today) return today->year();
  return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(file.modified())}.year();
}

// What a run met in the file that ends it with the status of a damaged file.
struct Incomplete {
  bool damaged = false;        // a fault of the file
  bool day_list_full = false;  // a day past the bound on one day's list
  [[nodiscard]] bool any() const { return damaged || day_list_full; }
};

// What the file brings, on standard error: each fault and full day at once,
// noted in `incomplete`; what was left out gathered in `left_out` (and,
// with --verbose, each item at once).
FileReport report_on_standard_error(const ExportOptions& options, const ShownPaths& shown,
                                    Incomplete& incomplete, LeftOutSummary& left_out) {
  return {
      .fault =
          [&shown, &incomplete](const FileError& fault) {
            incomplete.damaged = true;
            say(shown.file + ": " + fault.what());
          },
      .day_list_full =
          [&shown, &incomplete](const DayListFull& full) {
            incomplete.day_list_full = true;
            say(shown.file + ": " + full.message());
          },
      .left_out =
          [&options, &shown, &left_out](const LeftOut& item) {
            left_out.add(item);
            if (!options.verbose) return;
            const TextRendering rendering = locale_text_rendering();
            say(shown.file + ": " +
                left_out_line(item,
                              render_path(render_file_text(item.text, rendering), rendering)));
          },
  };
}

// What was left out is told last, whatever else ends the run.
struct TellLeftOut {
  const LeftOutSummary& summary;
  const std::string& file;
  TellLeftOut(const LeftOutSummary& left_out, const std::string& shown_file)
      : summary(left_out), file(shown_file) {}
  TellLeftOut(const TellLeftOut&) = delete;
  TellLeftOut& operator=(const TellLeftOut&) = delete;
  ~TellLeftOut() {
    for (const std::string& line : summary.lines()) say(file + ": " + line);
  }
};

// What every format's run is given: the options, the file opened, how
// paths are shown, and the calendar's zone.
struct ExportRun {
  const ExportOptions& options;
  AppointmentFile& file;
  const ShownPaths& shown;
  std::optional<std::chrono::year> first_year;  // IcsCalendar::year_if_none_named
  std::optional<std::chrono::sys_days> today;   // when the clock could be read
  const CalendarZone* zone;                     // IcsCalendar::zone
};

std::string shown_path(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return render_path(std::string(utf8.begin(), utf8.end()), locale_text_rendering());
}

// The zone a calendar's times are written in, as --time-zone says: nullopt
// for floating times, also when the system's zone cannot be found (said
// once); `stop` set when the zone is unknown or its file damaged.
std::optional<CalendarZone> chosen_zone(const ExportOptions& options,
                                        std::optional<ExitStatus>& stop) {
  if (options.format == ExportFormat::text || options.format == ExportFormat::html ||
      options.time_zone == floating_times) {
    return std::nullopt;
  }
  const std::filesystem::path folder = zone_folder();
  std::string name = options.time_zone;
  if (name == local_zone) {
    const std::optional<std::string> system = system_zone_name(folder);
    if (!system) {
      say("the system's time zone: names no zone of " + shown_path(folder) +
          "; the times are written floating, in no zone");
      return std::nullopt;
    }
    name = *system;
  }
  ZoneLookup lookup = load_zone(name, folder);
  if (auto* loaded = std::get_if<LoadedZone>(&lookup)) {
    return CalendarZone{loaded->name, std::move(loaded->timeline)};
  }
  if (const auto* damaged = std::get_if<DamagedZone>(&lookup)) {
    say(shown_path(damaged->file) + ": not a zone file: " + damaged->reason + "; nothing written");
    stop = exit_bad_file;
    return std::nullopt;
  }
  say("--time-zone: '" + render_path(name, locale_text_rendering()) + "' is no zone of " +
      shown_path(folder));
  write_diagnostic(std::string("Try '") + program + " --help' for more information.\n");
  stop = exit_usage;
  return std::nullopt;
}

// The calendar's VTIMEZONE is written before its events: where the
// calendar begins with the file's earliest year, that year is looked for
// first, in a second reading of the same file, so that the VTIMEZONE does
// not carry a century of the zone's history into every event a server
// splits the calendar into. Standard input is read once, and gets it all.
std::optional<std::optional<std::chrono::year>> earliest_dated_year(const ExportRun& run) {
  if (run.zone == nullptr || !run.first_year || !run.file.can_seek() ||
      run.options.path == standard_input_path) {
    return std::nullopt;
  }
  const Opened<AppointmentFile> again = open_appointment_file(run.options.path);
  if (!again || !again->can_seek() || !same_file(again->identity(), run.file.identity())) {
    return std::nullopt;
  }
  ByteReader reader(*again);
  return scan_earliest_dated_year(reader);
}

// The calendar as a vdir in the folder options.output. The folder is made,
// opened and locked once the file's header is an appointment file's, before
// anything else is read: one that is not leaves the folder alone, and a
// folder kept by another run is refused at once.
ExitStatus run_vdir_export(const ExportRun& run) {
  const ExportOptions& options = run.options;
  const ShownPaths& shown = run.shown;
  Incomplete incomplete;
  LeftOutSummary left_out;
  const FileReport report = report_on_standard_error(options, shown, incomplete, left_out);
  const TellLeftOut tell_left_out(left_out, shown.file);
  ByteReader reader(run.file);
  const IcsCalendar calendar{calendar_name(options.path),
                             run.file.modified(),
                             options.range,
                             run.first_year,
                             options.event_minutes,
                             run.zone};

  const auto shown_file = [&](const std::string& name) {
    return render_path(file_in_folder(options.output, name), locale_text_rendering());
  };
  bool refused = false;
  std::unique_ptr<VdirFolder> folder;
  std::optional<VdirUpdate> update;
  std::optional<std::string> not_opened;  // why the folder could not be made or opened
  const auto open_folder = [&]() -> VdirUpdate* {
    if (const std::optional<UnmadeFolder> unmade = make_folders(options.output)) {
      not_opened = render_path(unmade->folder, locale_text_rendering()) + ": " + unmade->reason;
      return nullptr;
    }
    Opened<VdirFolder> opened = open_vdir_folder(options.output);
    if (!opened) {
      not_opened = shown.output + ": " + opened.error();
      return nullptr;
    }
    folder = std::move(opened).release();
    VdirZone zone;
    if (calendar.zone != nullptr) {
      // Every day of the export begins with the file's earliest year, as in
      // the calendar of --format=ics: looked for only when a name is handed
      // on twice, once.
      zone = [&calendar, &run,
              every_day = std::optional<std::string>()](std::optional<DayRange> days) mutable {
        if (days) return vtimezone_of(calendar, *days);
        if (!every_day) {
          IcsCalendar whole = calendar;
          whole.earliest_dated_year = earliest_dated_year(run);
          every_day = vtimezone_of(whole, zone_days(whole));
        }
        return *every_day;
      };
    }
    return &update.emplace(
        *folder,
        [&](const std::string& name, const std::string& reason) {
          refused = true;
          say(shown_file(name) + ": " + reason);
        },
        std::move(zone));
  };
  ProgressLine progress(!options.quiet && standard_error_is_terminal(), "events written",
                        std::chrono::steady_clock::now, write_progress);
  progress_shown = &progress;
  const struct Unshown {
    Unshown() = default;
    Unshown(const Unshown&) = delete;
    Unshown& operator=(const Unshown&) = delete;
    ~Unshown() { progress_shown = nullptr; }
  } unshown;
  try {
    if (!export_vdir(reader, calendar, report, open_folder,
                     [&progress](std::size_t done) { progress.update(done); })) {
      return exit_bad_file;
    }
    progress.clear();
    if (not_opened) {
      say(*not_opened);
      return exit_write_error;
    }
    // What was read in part, or a day cut at the bound, may lack events:
    // nothing is removed for them.
    const VdirCounts counts = update->finish(!incomplete.any());
    if (options.verbose) {
      say(shown.output + ": " + std::to_string(counts.written) + " written, " +
          std::to_string(counts.unchanged) + " unchanged, " + std::to_string(counts.removed) +
          " removed");
    }
  } catch (const VdirFailure& failure) {
    if (update) update->settle();
    say(shown_file(failure.name()) + ": " + failure.what());
    return exit_write_error;
  }
  return incomplete.any() || refused ? exit_bad_file : exit_ok;
}

// A file, or a device, to write to; null, told, when it cannot be, with
// `status` the run's.
std::unique_ptr<ExportOutput> open_output(const ExportRun& run, ExitStatus& status) {
  Opened<ExportOutput> opened = open_export_output(run.options.output, run.file.identity());
  if (opened.is_input()) {
    say((run.options.output.empty() ? std::string("standard output") : run.shown.output) +
        ": is the file being read; nothing written");
    status = exit_usage;
    return nullptr;
  }
  if (!opened) {
    say(run.shown.output + ": " + opened.error());
    status = exit_write_error;
    return nullptr;
  }
  return std::move(opened).release();
}

// Reads the file through `read` (true when it is an appointment file) and
// writes to `output` (null for the console), which is made final only for
// an appointment file: one that is not leaves an earlier export alone.
template <class Read>
ExitStatus read_and_write(const ExportRun& run, ExportOutput* output, const Read& read) {
  Incomplete incomplete;
  LeftOutSummary left_out;
  const FileReport report = report_on_standard_error(run.options, run.shown, incomplete, left_out);
  const TellLeftOut tell_left_out(left_out, run.shown.file);
  ByteReader reader(run.file);
  try {
    if (read(reader, report) && output != nullptr) output->commit();
  } catch (const OutputError& failure) {
    say((run.options.output.empty() ? std::string("write error") : run.shown.output) + ": " +
        failure.what());
    return exit_write_error;
  }
  return incomplete.any() ? exit_bad_file : exit_ok;
}

ExitStatus run_calendar(const ExportRun& run) {
  ExitStatus status = exit_ok;
  const std::unique_ptr<ExportOutput> output = open_output(run, status);
  if (!output) return status;
  const IcsCalendar calendar{calendar_name(run.options.path),
                             run.file.modified(),
                             run.options.range,
                             run.first_year,
                             run.options.event_minutes,
                             run.zone,
                             earliest_dated_year(run)};
  return read_and_write(run, output.get(), [&](ByteReader& reader, const FileReport& report) {
    return export_ics(reader, calendar, report,
                      [&](std::string_view bytes) { output->write(bytes); });
  });
}

// The month calendar is a page of UTF-8 whatever the console's code page,
// written as a calendar is.
ExitStatus run_html(const ExportRun& run) {
  ExitStatus status = exit_ok;
  const std::unique_ptr<ExportOutput> output = open_output(run, status);
  if (!output) return status;
  const HtmlCalendar calendar{.name = calendar_name(run.options.path),
                              .range = run.options.range,
                              .week_start = run.options.week_start,
                              .today = run.today};
  return read_and_write(run, output.get(), [&](ByteReader& reader, const FileReport& report) {
    return export_html(reader, calendar, report,
                       [&](std::string_view bytes) { output->write(bytes); });
  });
}

// An agenda on standard output goes through the console, in text mode; to
// a file, through an export output, in binary.
ExitStatus run_agenda(const ExportRun& run) {
  if (run.options.output.empty()) {
    return read_and_write(run, nullptr, [&](ByteReader& reader, const FileReport& report) {
      const auto console = open_standard_console();
      const bool accepted = print_agenda(reader, run.options.range, report, *console);
      console->flush();
      if (accepted) check_standard_output_open();
      return accepted;
    });
  }
  ExitStatus status = exit_ok;
  const std::unique_ptr<ExportOutput> output = open_output(run, status);
  if (!output) return status;
  return read_and_write(run, output.get(), [&](ByteReader& reader, const FileReport& report) {
    const auto console = open_text_console(*output);
    return print_agenda(reader, run.options.range, report, *console);
  });
}

// The agenda as JSON: bytes, UTF-8 whatever the console's code page, as
// the calendar is written.
ExitStatus run_json_agenda(const ExportRun& run) {
  ExitStatus status = exit_ok;
  const std::unique_ptr<ExportOutput> output = open_output(run, status);
  if (!output) return status;
  const JsonAgenda agenda{.file = run.options.path == standard_input_path
                                      ? std::string(standard_input_path)
                                      : render_path(run.options.path, TextRendering::utf8_glyphs),
                          .range = run.options.range,
                          .every_day = run.options.all_days,
                          .zone = run.zone};
  return read_and_write(run, output.get(), [&](ByteReader& reader, const FileReport& report) {
    return export_json_agenda(reader, agenda, report,
                              [&](std::string_view bytes) { output->write(bytes); });
  });
}

ExitStatus run_format(const ExportRun& run) {
  switch (run.options.format) {
    case ExportFormat::ics:
      return run_calendar(run);
    case ExportFormat::text:
      return run_agenda(run);
    case ExportFormat::json:
      return run_json_agenda(run);
    case ExportFormat::vdir:
      return run_vdir_export(run);
    case ExportFormat::html:
      return run_html(run);
  }
  return exit_usage;  // no format of the table
}

ExitStatus run_export(const ExportOptions& options,
                      const std::optional<std::chrono::year_month_day>& today) {
  const ShownPaths shown(options);
  std::optional<ExitStatus> stop;
  const std::optional<CalendarZone> zone = chosen_zone(options, stop);
  if (stop) return *stop;
  const Opened<AppointmentFile> file = options.path == standard_input_path
                                           ? open_standard_input()
                                           : open_appointment_file(options.path);
  if (!file) {
    say(shown.file + ": " + file.error());
    return exit_not_opened;
  }
  std::optional<std::chrono::sys_days> today_day;
  if (today) today_day = std::chrono::sys_days{*today};
  return run_format({options, *file, shown, year_if_none_named(options, *file, today), today_day,
                     zone ? &*zone : nullptr});
}

// The first name beside the file that nothing has yet: "life.ics", else
// "life (2).ics", and so on.
std::string free_calendar_name_beside(const std::string& file) {
  for (unsigned copy = 1;; ++copy) {
    std::string name = calendar_beside(file, copy);
    if (!name_is_taken(name)) return name;
  }
}

// Started on a console of its own (a file dropped on it in Explorer, or a
// double-click), the calendar has no window to go to that outlives the
// program: it goes to a new file beside the appointment file, never over
// another, and the window says where.
ExitStatus run_from_own_window(ExportOptions options,
                               const std::optional<std::chrono::year_month_day>& today) {
  if (!options.output.empty() || options.format != ExportFormat::ics ||
      options.path == standard_input_path) {
    return run_export(options, today);
  }
  options.output = free_calendar_name_beside(options.path);
  const ExitStatus status = run_export(options, today);
  if (name_is_taken(options.output)) {
    say(render_path(options.output, locale_text_rendering()) + ": the calendar is written here");
  }
  return status;
}

ExitStatus run(int argc, char* argv[]) {
  const std::optional<std::chrono::year_month_day> today = local_date();
  std::vector<std::string> args = command_line(argc, argv);
  const bool own_window = alone_on_own_console();
  // A double-click gives no file: the help, which the window keeps.
  if (own_window && args.size() == 1) args.emplace_back("--help");
  // The system's own way of asking for help is --help.
  std::replace_if(args.begin() + 1, args.end(), asks_for_help, std::string("--help"));
  const ParsedCommandLine parsed = parse_export_command_line(args, today);
  if (const auto* text = std::get_if<ShowText>(&parsed)) {
    // Through the console, as an agenda goes: on Windows it is then written
    // as the console or the reader's code page needs.
    try {
      const auto console = open_standard_console();
      console->write(text->text);
      console->flush();
      check_standard_output_open();
    } catch (const OutputError& failure) {
      say(std::string("write error: ") + failure.what());
      return exit_write_error;
    }
    return exit_ok;
  }
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    say(render_path(usage->reason, locale_text_rendering()));
    write_diagnostic(std::string("Try '") + program + " --help' for more information.\n");
    return exit_usage;
  }
  if (std::holds_alternative<ClockNeeded>(parsed)) {
    say("cannot read the clock");
    return exit_no_resources;
  }
  // What is left of the parse is the options (the other results are dealt
  // with above): no exception can come of looking at them.
  const auto& options = *std::get_if<ExportOptions>(&parsed);
  return own_window ? run_from_own_window(options, today) : run_export(options, today);
}

}  // namespace
}  // namespace doket

int main(int argc, char* argv[]) {
  if (!doket::open_standard_descriptors()) return doket::exit_no_resources;
  try {
    const int status = doket::run(argc, argv);
    doket::hold_window_of_own_console();
    return status;
  } catch (const std::bad_alloc&) {
    std::fputs("doket-export: out of memory\n", stderr);
    doket::hold_window_of_own_console();
    return doket::exit_no_resources;
  }
}
