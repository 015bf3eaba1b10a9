// Standard output through stdio; the screen is cleared with the terminal's
// control sequences.
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/output_error.h"
#include "platform/console.h"

namespace doket {

namespace {

// Reset attributes, cursor to the top-left corner, erase the whole screen.
constexpr std::string_view clear_sequence = "\x1b[0m\x1b[H\x1b[2J";

// Whether the last text written to standard output left its line open: a
// diagnostic written to the same file then starts a line of its own.
bool output_line_open = false;
// The error of a diagnostic's flush of standard output, for the listing's
// own next flush to report.
int output_error = 0;

// Whether two descriptors write to one file, pipe or terminal.
bool same_file(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A terminal that cannot clear says so with TERM=dumb.
bool terminal_can_clear() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

class PosixConsole final : public Console {
 public:
  void write(std::string_view text) override {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail();
    if (!text.empty()) output_line_open = text.back() != '\n';
  }

  void clear_screen() override {
    if (!is_screen_) return;
    flush();
    write(clear_sequence);
  }

  // From a terminal the key is Return, and the rest of what was typed on
  // its line goes with it: each Return is one page, whatever else was typed
  // ahead. From anything else a byte is a key.
  bool wait_for_key() override {
    if (!is_terminal_) return false;
    flush();
    const bool whole_lines = ::isatty(STDIN_FILENO) == 1;
    char key = 0;
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, &key, 1);
      if (got < 0 && errno == EINTR) continue;
      // A read error ends the input as its end does.
      if (got != 1) return false;
      if (!whole_lines || key == '\n') return true;
    }
  }

  // A write that failed in a diagnostic's flush of standard output fails
  // here too: stdio keeps its error.
  void flush() override {
    if (std::fflush(stdout) != 0) fail();
    if (std::ferror(stdout) != 0) throw OutputError(std::strerror(output_error));
  }

  TextRendering file_text_rendering() override {
    if (!rendering_) rendering_ = locale_text_rendering();
    return *rendering_;
  }

 private:
  [[noreturn]] static void fail() { throw OutputError(std::strerror(errno)); }

  bool is_terminal_ = ::isatty(STDOUT_FILENO) == 1;
  bool is_screen_ = is_terminal_ && terminal_can_clear();
  // Looked up when the first text from the file is written: a run that
  // prints none has no need of the locale.
  std::optional<TextRendering> rendering_;
};

}  // namespace

std::unique_ptr<Console> open_standard_console() { return std::make_unique<PosixConsole>(); }

void write_diagnostic(std::string_view line) {
  // What standard output holds goes first, so that a log of both streams
  // reads in the order things happened, each message on a line of its own.
  if (std::fflush(stdout) != 0) output_error = errno;
  if (output_line_open && same_file(STDOUT_FILENO, STDERR_FILENO)) {
    std::fputc('\n', stderr);
    output_line_open = false;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void write_progress(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// A terminal's window outlives the programs run in it.
bool alone_on_own_console() { return false; }

void hold_window_of_own_console() noexcept {}

}  // namespace doket
