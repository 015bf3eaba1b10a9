// Standard output through stdio; the screen is cleared with the terminal's
// control sequences.
#include <langinfo.h>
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

// A terminal that cannot clear says so with TERM=dumb.
bool terminal_can_clear() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

class PosixConsole final : public Console {
 public:
  void write(std::string_view text) override {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail();
  }

  void clear_screen() override {
    if (!is_screen_) return;
    flush();
    write(clear_sequence);
  }

  bool wait_for_key() override {
    if (!is_terminal_) return false;
    flush();
    char key = 0;
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, &key, 1);
      if (got >= 0) return got == 1;
      // A read error ends the input as its end does.
      if (errno != EINTR) return false;
    }
  }

  void flush() override {
    if (std::fflush(stdout) != 0) fail();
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
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// A terminal's window outlives the programs run in it.
void hold_window_of_own_console() {}

}  // namespace doket
