// What each system provides doket: its command line, the appointment file,
// the console and the clock. Implemented once in posix/ and once in
// windows/; the clock, which only the C library's name differs for, in
// clock.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appointment_file/byte_source.h"
#include "console/console.h"
#include "export/export_output.h"
#include "export/vdir_folder.h"

namespace doket {

// The program's arguments, argument 0 first. On Windows they come from the
// wide command line as UTF-8, so that any path can be echoed and opened;
// elsewhere they are argv's bytes.
std::vector<std::string> command_line(int argc, char* argv[]);

// Which file an open file is: two opens of the same file, by any name or
// link, have the same identity (device and inode on POSIX, volume and file
// index on Windows).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool known = false;  // false: nothing is the same file as it
};

// Whether a and b are known and the same file.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

struct OpenedFile {
  std::unique_ptr<ByteSource> source;   // null when the file was not opened
  std::string error;                    // why not, as the system says it
  std::chrono::sys_seconds modified{};  // when the file was last written
  FileIdentity identity;
};

// Opens descriptors 0 to 2 on the null device where they are closed, so
// that no file opened later takes their place. Called first, before
// anything is opened; false when one cannot be opened.
bool open_standard_descriptors();

// Opens path, exactly as typed, for reading in binary mode, without reading
// from it and without waiting for a FIFO's writer. A regular file is read at
// a position of its own and can seek; a pipe, FIFO or terminal is read in
// turn. A directory is refused. A read that fails ends the data, and the
// source's read_error() says why.
OpenedFile open_appointment_file(const std::string& path);

// Standard input as the appointment file, read in turn, in binary, from
// where it stands; `modified` as the system has it for what it is (a file
// redirected, a pipe). Refused when it is a directory or not open.
OpenedFile open_standard_input();

// The console on standard output and standard input: clears the screen only
// when standard output is one; renders the file's texts as the user's
// locale (or the Windows console) can show them.
std::unique_ptr<Console> open_standard_console();

struct OpenedOutput {
  std::unique_ptr<ExportOutput> output;  // null when not opened
  std::string error;                     // why not, as the system says it
  bool is_input = false;                 // refused: it is the file being read
};

// An export's output: standard output when path is empty; else a regular
// file (or a name for a new one), reached through any links, replaced
// whole on commit() by a private temporary given its mode, owner and group;
// else (a device, a FIFO, a terminal) the target itself, written in place.
// Bytes go out as they are, in binary. An output that is `input` is
// refused before anything is written.
OpenedOutput open_export_output(const std::string& path, const FileIdentity& input);

// The folder of a vdir export, made (alone, not its parents) when it is
// missing. Returns null, with the system's reason in `error`, when it cannot
// be made or opened, or is no folder.
std::unique_ptr<VdirFolder> open_vdir_folder(const std::string& path, std::string& error);

// How texts from the file, and paths, are to be shown in messages on
// standard error and in files: as the user's locale shows them (UTF-8 or
// bytes) on POSIX; in UTF-8 on Windows, where write_diagnostic converts them
// for their reader.
TextRendering locale_text_rendering();

// Writes one diagnostic line (its text as locale_text_rendering() renders
// it, ending in a line feed) to standard error. On a Windows console it goes
// out as UTF-16 and starts a line of its own; redirected, in the console's
// output code page.
void write_diagnostic(std::string_view line);

// When the program is alone on a console of its own (Windows, started from
// Explorer or a shortcut), asks for Return before its window closes; does
// nothing elsewhere, and never when redirected.
void hold_window_of_own_console();

// A console that writes an agenda to an export's output: texts rendered as
// the user's locale shows them, lines ended as the system's text files end
// them. It never clears or waits.
std::unique_ptr<Console> open_text_console(ExportOutput& output);

// Today's date in the platform's local time; nullopt when the system cannot
// convert its clock to a local date, or the date lies outside the years
// 1900 to 9999 that the program can name.
std::optional<std::chrono::year_month_day> local_date();

// The local date at `now`, as local_date() gives it for the clock.
std::optional<std::chrono::year_month_day> local_date_at(std::time_t now);

}  // namespace doket
