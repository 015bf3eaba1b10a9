// Standard output or standard error on Windows, as a console program's
// reader expects them: on a console, UTF-16 through the console API;
// redirected to a file or a pipe, text in the console's output code page
// with CR LF line ends, or bytes as they are.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/windows/console_writer.h"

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

  // Writes bytes as they are (an iCalendar file carries its own CR LF); on a
  // console, as the UTF-8 text they are.
  void write_bytes(std::string_view bytes);

  // Sends on what is buffered. Throws as write_text does; a failure met in
  // an earlier flush (a diagnostic's, say) is thrown again.
  void flush();

  // The standard output stream of the program that is open, if any: a
  // diagnostic sends on what it holds first.
  static StandardStream* open_output() { return open_output_; }

  // The last text or bytes written ended mid-line (on a console or not).
  [[nodiscard]] bool wrote_unfinished_line() const { return line_open_; }
  // A line end written to the same file by another stream ended that line.
  void line_ended_elsewhere() { line_open_ = false; }

  // Whether this stream and `other` write to one file or pipe.
  [[nodiscard]] bool same_file_as(const StandardStream& other) const;

 private:
  void send(std::string_view bytes);
  [[noreturn]] void fail(DWORD error);

  static StandardStream* open_output_;

  HANDLE handle_;
  bool ends_when_reader_goes_;
  bool console_;
  ConsoleWriter console_writer_;
  UINT code_page_ = 0;
  std::string buffer_;
  bool line_open_ = false;
  DWORD failure_ = ERROR_SUCCESS;  // a write that failed, kept for the next flush
};

}  // namespace doket
