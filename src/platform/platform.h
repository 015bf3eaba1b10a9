// What each system provides doket: its command line, the appointment file,
// the console and the clock. Implemented once in posix/ and once in
// windows/; the clock, which only the C library's name differs for, in
// clock.cpp.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appointment_file/byte_source.h"
#include "console/console.h"

namespace doket {

// The program's arguments, argument 0 first. On Windows they come from the
// wide command line as UTF-8, so that any path can be echoed and opened;
// elsewhere they are argv's bytes.
std::vector<std::string> command_line(int argc, char* argv[]);

struct OpenedFile {
  std::unique_ptr<ByteSource> source;  // null when the file was not opened
  std::string error;                   // why not, as the system says it
};

// Opens path, exactly as typed, for reading in binary mode, without reading
// from it. A regular file is read at a position of its own and can seek; a
// pipe, FIFO or terminal is read in turn. A directory is refused.
OpenedFile open_appointment_file(const std::string& path);

// The console on standard output and standard input: clears the screen only
// when standard output is one; renders the file's texts as the user's
// locale (or the Windows console) can show them.
std::unique_ptr<Console> open_standard_console();

// Today's date in the platform's local time; nullopt when the system cannot
// convert its clock to a local date.
std::optional<std::chrono::year_month_day> local_date();

}  // namespace doket
