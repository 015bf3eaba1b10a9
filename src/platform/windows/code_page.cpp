#include "platform/windows/code_page.h"

#include "platform/windows/utf16.h"

namespace doket {

UINT output_code_page() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetOEMCP();
}

std::string to_code_page(std::string_view utf8, UINT code_page) {
  if (code_page == CP_UTF8 || utf8.empty()) return std::string(utf8);
  const std::wstring wide = to_utf16(utf8);
  const int size = static_cast<int>(wide.size());
  // The flag is refused by some code pages (the ISO 2022 and UTF-7 kind);
  // they are converted without it.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, "?", nullptr);
  if (length == 0) {
    flags = 0;
    length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  }
  if (length == 0) return std::string(utf8);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, out.data(), length,
                      flags != 0 ? "?" : nullptr, nullptr);
  return out;
}

}  // namespace doket
