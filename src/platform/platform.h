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
#include "export/export_output.h"

namespace doket {

// The program's arguments, argument 0 first. On Windows they come from the
// wide command line as UTF-8, so that any path can be echoed and opened;
// elsewhere they are argv's bytes.
std::vector<std::string> command_line(int argc, char* argv[]);

struct OpenedFile {
  std::unique_ptr<ByteSource> source;  // null when the file was not opened
  std::string error;                   // why not, as the system says it
  std::chrono::sys_seconds modified{};  // when the file was last written
};

// Opens path, exactly as typed, for reading in binary mode, without reading
// from it. A regular file is read at a position of its own and can seek; a
// pipe, FIFO or terminal is read in turn. A directory is refused.
OpenedFile open_appointment_file(const std::string& path);

// Standard input as the appointment file, read in turn, in binary, from
// where it stands; `modified` as the system has it for what it is (a file
// redirected, a pipe). Refused when it is a directory or not open.
OpenedFile open_standard_input();

// The console on standard output and standard input: clears the screen only
// when standard output is one; renders the file's texts as the user's
// locale (or the Windows console) can show them.
std::unique_ptr<Console> open_standard_console();

// An export's output: standard output when path is empty, else a new file
// beside path that replaces it on commit(). Bytes go out as they are, in
// binary. Returns null, with the system's reason in `error`, when the file
// cannot be made.
std::unique_ptr<ExportOutput> open_export_output(const std::string& path, std::string& error);

// How texts from the file, and paths, are to be shown in messages on
// standard error and in files: as the user's locale shows them (UTF-8 or
// bytes) on POSIX; as bytes on Windows, where only the console shows UTF-8.
TextRendering locale_text_rendering();

// A console that writes an agenda to an export's output: texts rendered as
// the user's locale shows them, lines ended as the system's text files end
// them. It never clears or waits.
std::unique_ptr<Console> open_text_console(ExportOutput& output);

// Today's date in the platform's local time; nullopt when the system cannot
// convert its clock to a local date.
std::optional<std::chrono::year_month_day> local_date();

}  // namespace doket
