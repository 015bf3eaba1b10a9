/*
 * Copies text byte by byte, putting a CR before each line feed: "a\nb" becomes "a\r\nb".
 */
#include "platform/text_file_console.h"

namespace doket {

std::string with_crlf(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

}  // namespace doket
