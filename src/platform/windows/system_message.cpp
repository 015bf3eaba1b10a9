/*
 * Asks Windows for an error's text and converts it to UTF-8, falling back to the bare number.
 */
#include "platform/windows/system_message.h"

#include "platform/windows/utf16.h"

namespace doket {

std::string system_message(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length > 0 ? to_utf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
  // Freed only after the copy above; text stays null when the lookup fails, which LocalFree
  // accepts.
  LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace doket
