#include "platform/windows/standard_stream.h"

#include <algorithm>

#include "console/output_error.h"
#include "platform/text_file_console.h"
#include "platform/windows/code_page.h"
#include "platform/windows/console_writer.h"
#include "platform/windows/system_message.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

// Bytes gathered before they go out in one write.
constexpr std::size_t buffer_limit = std::size_t{64} * 1024;

}  // namespace

// A reader of standard output that has gone (`doket f.app | more`, then q)
// is not a failure to report: the program ends as a Unix filter ends on
// SIGPIPE, without a word. On standard error it is a failure like any other,
// which the writer of a diagnostic has no one left to tell of.
void StandardStream::fail(DWORD error) {
  if (ends_when_reader_goes_ &&
      (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)) {
    ExitProcess(0);
  }
  failure_ = error;
  throw OutputError(system_message(error));
}

StandardStream* StandardStream::open_output_ = nullptr;

StandardStream::StandardStream(DWORD which)
    : handle_(GetStdHandle(which)),
      ends_when_reader_goes_(which == STD_OUTPUT_HANDLE),
      console_(doket::is_console(handle_)),
      console_writer_(handle_) {
  code_page_ = output_code_page();
  if (which == STD_OUTPUT_HANDLE && open_output_ == nullptr) open_output_ = this;
}

StandardStream::~StandardStream() {
  if (open_output_ == this) open_output_ = nullptr;
  // What could not be sent by now has no one left to be told of it.
  try {
    flush();
  } catch (...) {
  }
}

bool StandardStream::line_unfinished() const {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  return console_ && GetConsoleScreenBufferInfo(handle_, &screen) && screen.dwCursorPosition.X > 0;
}

bool StandardStream::same_file_as(const StandardStream& other) const {
  BY_HANDLE_FILE_INFORMATION mine{};
  BY_HANDLE_FILE_INFORMATION theirs{};
  if (handle_ == other.handle_) return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  return GetFileInformationByHandle(handle_, &mine) &&
         GetFileInformationByHandle(other.handle_, &theirs) &&
         mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
}

void StandardStream::write_text(std::string_view utf8) {
  if (!utf8.empty()) line_open_ = utf8.back() != '\n';
  const std::string lines = with_crlf(utf8);
  if (!console_) {
    write_bytes(to_code_page(lines, code_page_));
    return;
  }
  if (!console_writer_.write(lines)) fail(GetLastError());
}

void StandardStream::write_bytes(std::string_view bytes) {
  if (!bytes.empty()) line_open_ = bytes.back() != '\n';
  buffer_ += bytes;
  if (buffer_.size() >= buffer_limit) flush();
}

void StandardStream::flush() {
  if (failure_ != ERROR_SUCCESS) throw OutputError(system_message(failure_));
  const std::string pending = std::move(buffer_);
  buffer_.clear();
  send(pending);
}

void StandardStream::send(std::string_view bytes) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;  // no stream at all
  // A calendar is UTF-8: on a console it is shown as the characters it holds.
  if (console_) {
    if (!console_writer_.write(bytes)) fail(GetLastError());
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
    DWORD wrote = 0;
    if (!WriteFile(handle_, bytes.data() + done, want, &wrote, nullptr)) fail(GetLastError());
    done += wrote;
  }
}

}  // namespace doket
