// doket: today's appointments from an appointment file, sorted by time.
//
//   doket FILE
//
// Clears the screen, echoes FILE, checks its header, prints today's date,
// today's notes and today's appointments a screenful at a time.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "appointment_file/byte_reader.h"
#include "driver/exit_status.h"
#include "driver/list_appointments.h"
#include "driver/usage_screen.h"
#include "platform/appointment_file_opener.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/output_error.h"
#include "platform/standard_console.h"

namespace doket {
namespace {

ExitStatus run(std::span<const std::string> args, Console& console) {
  console.clear_screen();
  if (args.size() < 2) {
    print_usage_screen(console);
    return exit_usage;
  }
  // Further arguments are ignored.
  const char* path = args[1].c_str();
  const auto file = open_appointment_file(path);
  std::optional<ByteReader> reader;
  if (file) reader.emplace(*file);  // the first read: a directory fails here

  console.write("\n");
  console.write(path);
  if (!file || file->failed()) {
    console.write("\n file not opened");
    return exit_not_opened;
  }
  return list_appointments(*reader, console, local_date);
}

}  // namespace
}  // namespace doket

int main(int argc, char* argv[]) {
  const auto console = doket::open_standard_console();
  try {
    const std::vector<std::string> args = doket::command_line(argc, argv);
    const doket::ExitStatus status = doket::run(args, *console);
    console->flush();
    return status;
  } catch (const doket::OutputError& error) {
    std::fprintf(stderr, "doket: write error: %s\n", error.what());
    return doket::exit_write_error;
  }
}
