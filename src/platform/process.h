// What each system gives a program as it starts: its command line, and
// standard descriptors that are open.
#pragma once

#include <string>
#include <vector>

namespace doket {

// The program's arguments, argument 0 first. On Windows they come from the
// wide command line as UTF-8, so that any path can be echoed and opened;
// elsewhere they are argv's bytes.
std::vector<std::string> command_line(int argc, char* argv[]);

// Whether an argument is the system's own way of asking for help: "/?" on
// Windows, where no file name can hold "?"; nothing elsewhere, where "/?"
// names a file.
bool asks_for_help(const std::string& argument);

// Opens descriptors 0 to 2 on the null device where they are closed, so
// that no file opened later takes their place, and notes whether standard
// output was one of them (on Windows: whether the process has no usable
// standard output handle). Called first, before anything is opened; false
// when one cannot be opened.
bool open_standard_descriptors();

// Whether standard output was closed when the program started: what is
// written to it goes nowhere (to the null device that holds its place).
bool standard_output_was_closed();

// Throws OutputError with the system's reason for a write to a closed
// descriptor ("Bad file descriptor"; on Windows, an invalid handle's
// message) when standard output was closed as the program started. Called
// once a run that writes to standard output has done its work, so that
// what the run has to say of the file is said first.
void check_standard_output_open();

}  // namespace doket
