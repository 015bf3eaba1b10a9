// Standard output on Windows. On a console, text goes out as UTF-16 through
// the console API, and the screen is cleared through it; redirected, it goes
// through stdio in text mode, so each line feed becomes CR LF.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/output_error.h"
#include "platform/platform.h"
#include "platform/windows/system_message.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

// Light grey on black, the screen's normal attribute.
constexpr WORD normal_attribute = 7;

class WindowsConsole final : public Console {
 public:
  WindowsConsole() : output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    DWORD mode = 0;
    is_console_ = GetConsoleMode(output_, &mode) != 0;
  }

  void write(std::string_view text) override {
    if (!is_console_) {
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail_stdio();
      return;
    }
    // Line feeds go out as CR LF here too, as text mode writes them.
    std::string lines;
    lines.reserve(text.size());
    for (const char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    const std::wstring wide = to_utf16(lines);
    DWORD written = 0;
    if (!wide.empty() &&
        !WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
      throw OutputError(system_message(GetLastError()));
    }
  }

  void clear_screen() override {
    if (!is_console_) return;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(output_, &screen)) return;
    const SMALL_RECT window = screen.srWindow;
    const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
      const COORD start{window.Left, row};
      DWORD done = 0;
      FillConsoleOutputCharacterW(output_, L' ', width, start, &done);
      FillConsoleOutputAttribute(output_, normal_attribute, width, start, &done);
    }
    set_cursor(window.Left, window.Top);
  }

  bool wait_for_key() override {
    if (!is_console_) return false;
    return std::getchar() != EOF;
  }

  void flush() override {
    if (!is_console_ && std::fflush(stdout) != 0) fail_stdio();
  }

  TextRendering file_text_rendering() override {
    return is_console_ ? TextRendering::utf8_glyphs : TextRendering::bytes;
  }

 private:
  void set_cursor(SHORT column, SHORT row) {
    SetConsoleCursorPosition(output_, COORD{column, row});
  }

  [[noreturn]] static void fail_stdio() { throw OutputError(std::strerror(errno)); }

  HANDLE output_;
  bool is_console_ = false;
};

}  // namespace

std::unique_ptr<Console> open_standard_console() { return std::make_unique<WindowsConsole>(); }

}  // namespace doket
