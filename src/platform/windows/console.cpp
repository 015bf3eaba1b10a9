// Standard output and standard error on Windows. On a console, text goes out
// as UTF-16 through the console API, and the screen is cleared through it;
// redirected, it goes out in the console's output code page, each line feed
// as CR LF (see standard_stream.h).
#include <windows.h>

#include <cstdio>
#include <string>

#include "console/output_error.h"
#include "platform/console.h"
#include "platform/windows/standard_stream.h"

namespace doket {

namespace {

// Light grey on black: the attribute of a console that cannot say its own.
constexpr WORD default_attribute = 7;

// The colours the console's window has when the program starts (what
// `color 1E`, or a PowerShell window's blue, set): the clear paints with
// them, so that the window keeps its own colours.
WORD attribute_of(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  return GetConsoleScreenBufferInfo(console, &screen) ? screen.wAttributes : default_attribute;
}

// Reads console input up to and including the next Return; false at its end.
bool read_line_from_console() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  wchar_t c = 0;
  DWORD got = 0;
  while (ReadConsoleW(input, &c, 1, &got, nullptr) && got == 1) {
    if (c == L'\r' || c == L'\n') return true;
  }
  return false;
}

class WindowsConsole final : public Console {
 public:
  WindowsConsole()
      : output_(STD_OUTPUT_HANDLE),
        handle_(GetStdHandle(STD_OUTPUT_HANDLE)),
        attribute_(attribute_of(handle_)) {}

  void write(std::string_view text) override { output_.write_text(text); }

  void clear_screen() override {
    if (!output_.is_console()) return;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(handle_, &screen)) return;
    const SMALL_RECT window = screen.srWindow;
    const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
      const COORD start{window.Left, row};
      DWORD done = 0;
      FillConsoleOutputCharacterW(handle_, L' ', width, start, &done);
      FillConsoleOutputAttribute(handle_, attribute_, width, start, &done);
    }
    SetConsoleCursorPosition(handle_, COORD{window.Left, window.Top});
  }

  // From a console the key is Return, and the rest of what was typed on
  // its line goes with it: each Return is one page, whatever else was typed
  // ahead. From anything else a byte is a key.
  bool wait_for_key() override {
    if (!output_.is_console()) return false;
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return std::getchar() != EOF;
    for (;;) {
      const int key = std::getchar();
      if (key == EOF) return false;
      if (key == '\n') return true;
    }
  }

  void flush() override { output_.flush(); }

  // Every stream converts UTF-8 to what its reader uses: the console's
  // UTF-16, or the output code page.
  TextRendering file_text_rendering() override { return TextRendering::utf8_glyphs; }

 private:
  StandardStream output_;
  HANDLE handle_;
  WORD attribute_;
};

}  // namespace

std::unique_ptr<Console> open_standard_console() { return std::make_unique<WindowsConsole>(); }

void write_diagnostic(std::string_view line) {
  StandardStream error(STD_ERROR_HANDLE);
  // What standard output holds goes first, so that a log of both streams
  // reads in the order things happened; a diagnostic starts a line of its
  // own, on a console whatever the listing left unfinished, in a file that
  // both streams write when the listing's last line is open.
  bool fresh_line = error.line_unfinished();
  if (StandardStream* output = StandardStream::open_output()) {
    try {
      output->flush();
    } catch (const OutputError&) {
      // The listing's own next flush says so.
    }
    if (!error.is_console() && output->wrote_unfinished_line() && output->same_file_as(error)) {
      fresh_line = true;
      output->line_ended_elsewhere();
    }
  }
  try {
    if (fresh_line) error.write_text("\n");
    error.write_text(line);
    error.flush();
  } catch (const OutputError&) {
    // Standard error cannot be written: there is no one left to tell.
  }
}

bool standard_error_is_terminal() { return StandardStream(STD_ERROR_HANDLE).is_console(); }

void write_progress(std::string_view text) {
  StandardStream error(STD_ERROR_HANDLE);
  try {
    error.write_text(text);
    error.flush();
  } catch (const OutputError&) {
    // Standard error cannot be written: the progress goes untold.
  }
}

bool alone_on_own_console() {
  DWORD processes[2] = {};
  DWORD mode = 0;
  return StandardStream(STD_OUTPUT_HANDLE).is_console() &&
         GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleProcessList(processes, 2) == 1;
}

void hold_window_of_own_console() noexcept {
  // Alone on its console, the program was started by Explorer or a
  // shortcut, and the window closes with it: what it wrote stays until
  // Return is pressed.
  try {
    if (!alone_on_own_console()) return;
    StandardStream output(STD_OUTPUT_HANDLE);
    if (output.line_unfinished()) output.write_text("\n");
    output.write_text("Press Return to close this window.");
  } catch (...) {
    return;  // the window cannot be written: nothing to wait for
  }
  read_line_from_console();
}

}  // namespace doket
