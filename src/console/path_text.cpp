#include "console/path_text.h"

#include <cstddef>

namespace doket {

namespace {

// C0 controls, tab among them (a tab in a path is as misleading as any), and
// DEL.
constexpr bool is_ascii_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

constexpr bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts text, or 0 when
// its first byte begins none. The second byte's range excludes the overlong
// forms (after E0h and F0h), the surrogates (after EDh) and code points past
// U+10FFFF (after F4h), as RFC 3629's table does.
std::size_t sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < second_low || byte(1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
  }
  return length;
}

// U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
bool is_c1_control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

// The bidirectional embeddings, overrides and isolates, U+202A to U+202E
// and U+2066 to U+2069 (E2 80 AA to E2 80 AE, E2 81 A6 to E2 81 A9): a
// terminal that honours them shows the rest of the line reordered.
bool is_bidi_control(std::string_view sequence) {
  if (sequence.size() != 3 || static_cast<unsigned char>(sequence[0]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(sequence[1]);
  const auto third = static_cast<unsigned char>(sequence[2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string render_path(std::string_view path, TextRendering rendering) {
  std::string out;
  out.reserve(path.size());
  std::size_t at = 0;
  while (at < path.size()) {
    const auto byte = static_cast<unsigned char>(path[at]);
    if (byte < 0x80 || rendering == TextRendering::bytes) {
      // In a character set other than UTF-8, 80h to 9Fh are C1 controls.
      const bool control = is_ascii_control(byte) || (byte >= 0x80 && byte <= 0x9F);
      out += control ? '?' : path[at];
      ++at;
      continue;
    }
    const std::size_t length = sequence_length(path.substr(at));
    if (length == 0) {
      out += '?';
      ++at;
      continue;
    }
    const std::string_view sequence = path.substr(at, length);
    if (is_c1_control(sequence) || is_bidi_control(sequence)) {
      out += '?';
    } else {
      out += sequence;
    }
    at += length;
  }
  return out;
}

}  // namespace doket
