#include "console/file_text.h"

#include <array>

namespace doket {

namespace {

constexpr std::array<std::string_view, 32> control_glyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

constexpr std::string_view delete_glyph = "⌂";

constexpr std::array<std::string_view, 128> high_characters = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

constexpr bool is_control(unsigned char byte) {
  return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

// Bytes 80h to 9Fh are the C1 controls of the ISO 8859 character sets: a
// terminal that honours 8-bit controls reads 9Bh as CSI, so in a locale
// whose character set is not UTF-8 they are no more harmless than ESC.
constexpr bool is_c1_control(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// The UTF-8 form of a control byte or of a byte from 80h on.
std::string_view glyph(unsigned char byte) {
  if (byte == 0x7F) return delete_glyph;
  return byte < 0x80 ? control_glyphs[byte] : high_characters[byte - 0x80];
}

}  // namespace

std::string render_file_text(std::string_view file_text, TextRendering rendering) {
  std::string out;
  out.reserve(file_text.size());
  for (const char c : file_text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = byte >= 0x80 ? rendering == TextRendering::bytes && !is_c1_control(byte)
                                    : !is_control(byte);
    if (plain) {
      out += c;
    } else if (rendering == TextRendering::utf8_glyphs) {
      out += glyph(byte);
    } else {
      out += '?';
    }
  }
  return out;
}

void write_file_text(Console& console, std::string_view file_text) {
  console.write(render_file_text(file_text, console.file_text_rendering()));
}

}  // namespace doket
