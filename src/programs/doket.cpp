// doket: today's appointments from an appointment file, sorted by time.
//
//   doket FILE
//
// Clears the screen, echoes FILE (its control bytes as "?"), checks its
// header, prints today's date, today's notes and today's appointments a
// screenful at a time.
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "appointment_file/byte_reader.h"
#include "appointment_file/file_error.h"
#include "console/output_error.h"
#include "console/path_text.h"
#include "driver/list_appointments.h"
#include "driver/usage_screen.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/process.h"
#include "programs/exit_status.h"

namespace doket {
namespace {

// A diagnostic on standard error, as Unix tools write them; the path is
// made safe for the terminal as the echo is.
void report(const std::string& path, Console& console, const std::string& reason) {
  write_diagnostic("doket: " + render_path(path, console.file_text_rendering()) + ": " + reason +
                   "\n");
}

ExitStatus run(std::span<const std::string> args, Console& console) {
  console.clear_screen();
  if (args.size() < 2 || asks_for_help(args[1])) {
    print_usage_screen(console);
    return exit_usage;
  }
  // Further arguments are ignored.
  const std::string& path = args[1];
  const Opened<AppointmentFile> file = open_appointment_file(path);
  console.write("\n");
  // The file was opened with the path as typed; the echo is made safe for
  // the terminal the way the file's texts are.
  console.write(render_path(path, console.file_text_rendering()));
  if (!file) {
    console.write("\n file not opened");
    report(path, console, file.error());
    return exit_not_opened;
  }
  // The first read may wait (a FIFO, a terminal): the path shows first.
  console.flush();
  ByteReader reader(*file);
  const auto date = local_date();
  if (!date) {
    write_diagnostic("doket: cannot read the clock\n");
    return exit_no_resources;
  }
  const bool whole = list_appointments(
      reader, *date, console,
      {.fault = [&](const FileError& fault) { report(path, console, fault.what()); },
       .day_list_full = [&](const DayListFull& full) { report(path, console, full.message()); }});
  return whole ? exit_ok : exit_bad_file;
}

}  // namespace
}  // namespace doket

namespace {

int run_doket(int argc, char* argv[]) {
  // Everything that allocates runs inside the try, the console's
  // construction included: running out of memory ends with a message and
  // status 4, never with std::terminate.
  if (!doket::open_standard_descriptors()) return doket::exit_no_resources;
  try {
    const auto console = doket::open_standard_console();
    const std::vector<std::string> args = doket::command_line(argc, argv);
    const doket::ExitStatus status = doket::run(args, *console);
    console->flush();
    // A listing to a standard output closed at the start is lost: a write
    // error, said once the file has been read and its faults told.
    doket::check_standard_output_open();
    return status;
  } catch (const std::bad_alloc&) {
    std::fputs("doket: out of memory\n", stderr);
    return doket::exit_no_resources;
  } catch (const doket::OutputError& error) {
    doket::write_diagnostic(std::string("doket: write error: ") + error.what() + "\n");
    return doket::exit_write_error;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const int status = run_doket(argc, argv);
  doket::hold_window_of_own_console();
  return status;
}
