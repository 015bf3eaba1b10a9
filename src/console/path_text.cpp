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

// The invisible format characters a terminal acts on, as the three bytes
// each is in UTF-8 (all lie in U+0800 to U+FFFF):
// - the whole Bidi_Control set, which a terminal that honours it uses to
//   show the rest of the line reordered: U+061C, U+200E, U+200F, U+202A to
//   U+202E and U+2066 to U+2069;
// - the line and paragraph separators U+2028 and U+2029, which some
//   terminals and the programs that read their output take as line breaks;
// - the zero-width space U+200B and the byte-order mark U+FEFF, which show
//   nothing and so make one name look like another.
// The zero-width joiners U+200C and U+200D are left alone: Persian, the
// Indic scripts and emoji sequences need them to be spelt at all.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
constexpr CodePointRange invisible_controls[] = {
    {0x061C, 0x061C},  // ARABIC LETTER MARK
    {0x200B, 0x200B},  // ZERO WIDTH SPACE
    {0x200E, 0x200F},  // LEFT-TO-RIGHT MARK, RIGHT-TO-LEFT MARK
    {0x2028, 0x2029},  // LINE SEPARATOR, PARAGRAPH SEPARATOR
    {0x202A, 0x202E},  // the embeddings and overrides, and their POP
    {0x2066, 0x2069},  // the isolates, and their POP
    {0xFEFF, 0xFEFF},  // ZERO WIDTH NO-BREAK SPACE (the byte-order mark)
};

// The code point of a well-formed sequence of two or three bytes.
char32_t code_point(std::string_view sequence) {
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
  };
  if (sequence.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

bool is_invisible_control(std::string_view sequence) {
  if (sequence.size() < 2 || sequence.size() > 3) return false;
  const char32_t point = code_point(sequence);
  for (const CodePointRange& range : invisible_controls) {
    if (point >= range.first && point <= range.last) return true;
  }
  return false;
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
    if (is_c1_control(sequence) || is_invisible_control(sequence)) {
      out += '?';
    } else {
      out += sequence;
    }
    at += length;
  }
  return out;
}

}  // namespace doket
