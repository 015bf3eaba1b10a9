// The console and standard error as each system has them. Implemented once
// in posix/ and once in windows/.
#pragma once

#include <memory>
#include <string_view>

#include "console/console.h"
#include "output/export_output.h"

namespace doket {

// The console on standard output and standard input: clears the screen only
// when standard output is one; renders the file's texts as the user's
// locale (or the Windows console) can show them.
std::unique_ptr<Console> open_standard_console();

// A console that writes an agenda to an export's output: texts rendered as
// the user's locale shows them, lines ended as the system's text files end
// them. It never clears or waits.
std::unique_ptr<Console> open_text_console(ExportOutput& output);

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

// Whether standard error is a terminal (on Windows, a console).
bool standard_error_is_terminal();

// Writes text, which ends no line (a carriage return begins it again), to
// standard error as it is: a line of progress, rewritten in place.
void write_progress(std::string_view text);

// Whether the program is alone on a console of its own, its standard output
// and input that console: on Windows, started from Explorer, a shortcut, or
// a file dropped on it, in a window that closes when it ends. Never on
// POSIX, and never when redirected.
bool alone_on_own_console();

// When alone_on_own_console(), asks for Return before the window closes;
// does nothing elsewhere.
void hold_window_of_own_console() noexcept;

}  // namespace doket
