// Standard output or standard error on Windows, as a console program's
// reader expects them: on a console, UTF-16 through the console API;
// redirected to a file or a pipe, text in the console's output code page
// with CR LF line ends, or bytes as they are.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace doket {

class StandardStream {
 public:
  // which: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit StandardStream(DWORD which);
  ~StandardStream();
  StandardStream(const StandardStream&) = delete;
  StandardStream& operator=(const StandardStream&) = delete;

  [[nodiscard]] bool is_console() const { return console_; }

  // The console's cursor is not at the start of a line: something was
  // written to it that did not end with a line end. False when not a
  // console.
  [[nodiscard]] bool line_unfinished() const;

  // Writes UTF-8 text, each line feed as CR LF: on a console as UTF-16,
  // otherwise in the output code page. Throws OutputError with the system's
  // reason when it cannot be written; when the reader of standard output's
  // pipe has gone, ends the program at once, quietly, with status 0.
  void write_text(std::string_view utf8);

  // Writes bytes as they are (an iCalendar file carries its own CR LF).
  void write_bytes(std::string_view bytes);

  // Sends on what is buffered. Throws as write_text does.
  void flush();

 private:
  void send(std::string_view bytes);
  [[noreturn]] void fail(DWORD error) const;

  HANDLE handle_;
  bool ends_when_reader_goes_;
  bool console_ = false;
  UINT code_page_ = 0;
  std::string buffer_;
};

}  // namespace doket
