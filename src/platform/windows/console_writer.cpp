#include "platform/windows/console_writer.h"

#include <algorithm>

#include "platform/windows/utf16.h"

namespace doket {

namespace {

// How many bytes at the end of text begin a character they do not finish.
std::size_t unfinished_tail(std::string_view text) {
  const std::size_t look = std::min<std::size_t>(text.size(), 3);
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool ConsoleWriter::write(std::string_view utf8) {
  std::string text = std::move(held_);
  held_.clear();
  text += utf8;
  const std::size_t tail = unfinished_tail(text);
  held_.assign(text, text.size() - tail, tail);
  text.resize(text.size() - tail);
  const std::wstring wide = to_utf16(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    // The console takes a bounded amount in one call.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
    DWORD wrote = 0;
    if (!WriteConsoleW(console_, wide.data() + done, want, &wrote, nullptr)) return false;
    done += wrote;
  }
  return true;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace doket
