/*
 * Writes a string as a JSON literal, byte by byte, escaping only what needs it.
 */
#include "export/json_text.h"

#include <array>

namespace doket {

void append_json_string(std::string& out, std::string_view utf8) {
  constexpr std::string_view hex = "0123456789abcdef";
  out += '"';
  for (const char c : utf8) {
    // Unsigned, because where char is signed the bytes of a multi-byte character would be negative
    // and pass for control characters below 20h.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      const std::array<char, 6> escape{'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
      out.append(escape.data(), escape.size());
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace doket
