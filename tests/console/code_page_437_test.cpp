// The whole of code page 437 as doket renders it in UTF-8, against references
// of its own: the C library's converter for bytes 80h to FFh, and the
// Unicode code points of the PC's screen glyphs for the control bytes (the
// converter maps those to the control characters themselves).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "console/file_text.h"

namespace doket {
namespace {

// One character of code page 437 in UTF-8, by the C library's converter.
class Iconv437 {
 public:
  Iconv437() : converter_(iconv_open("UTF-8", "IBM437")), open_error_(errno) {}
  ~Iconv437() {
    if (available()) iconv_close(converter_);
  }
  Iconv437(const Iconv437&) = delete;
  Iconv437& operator=(const Iconv437&) = delete;

  // iconv_open() fails with (iconv_t)-1.
  [[nodiscard]] bool available() const { return reinterpret_cast<std::intptr_t>(converter_) != -1; }
  [[nodiscard]] int open_error() const { return open_error_; }

  // Empty when the converter refuses the byte.
  std::string convert(unsigned char byte) {
    char in = static_cast<char>(byte);
    char out[8] = {};
    char* in_at = &in;
    char* out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      return {};
    }
    return std::string(out, sizeof out - out_left);
  }

 private:
  iconv_t converter_;
  int open_error_;
};

TEST(CodePage437, BytesFrom80hOnAreTheCharactersTheCLibraryConvertsThemTo) {
  Iconv437 iconv437;
  if (!iconv437.available()) {
    GTEST_SKIP() << "the C library has no IBM437 converter: "
                 << std::strerror(iconv437.open_error());
  }
  for (int value = 0x80; value <= 0xFF; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    const std::string reference = iconv437.convert(byte);
    ASSERT_FALSE(reference.empty()) << "byte " << std::hex << value;
    EXPECT_EQ(render_file_text(std::string(1, static_cast<char>(byte)), TextRendering::utf8_glyphs),
              reference)
        << "byte " << std::hex << value;
  }
}

// The UTF-8 form of a code point below 10000h.
std::string utf8(char32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

// What the PC's screen shows for each control byte; the tab stays a tab.
constexpr std::pair<unsigned char, char32_t> control_glyphs[] = {
    {0x01, 0x263A},  // WHITE SMILING FACE
    {0x02, 0x263B},  // BLACK SMILING FACE
    {0x03, 0x2665},  // BLACK HEART SUIT
    {0x04, 0x2666},  // BLACK DIAMOND SUIT
    {0x05, 0x2663},  // BLACK CLUB SUIT
    {0x06, 0x2660},  // BLACK SPADE SUIT
    {0x07, 0x2022},  // BULLET
    {0x08, 0x25D8},  // INVERSE BULLET
    {0x09, 0x0009},  // the tab itself
    {0x0A, 0x25D9},  // INVERSE WHITE CIRCLE
    {0x0B, 0x2642},  // MALE SIGN
    {0x0C, 0x2640},  // FEMALE SIGN
    {0x0D, 0x266A},  // EIGHTH NOTE
    {0x0E, 0x266B},  // BEAMED EIGHTH NOTES
    {0x0F, 0x263C},  // WHITE SUN WITH RAYS
    {0x10, 0x25BA},  // BLACK RIGHT-POINTING POINTER
    {0x11, 0x25C4},  // BLACK LEFT-POINTING POINTER
    {0x12, 0x2195},  // UP DOWN ARROW
    {0x13, 0x203C},  // DOUBLE EXCLAMATION MARK
    {0x14, 0x00B6},  // PILCROW SIGN
    {0x15, 0x00A7},  // SECTION SIGN
    {0x16, 0x25AC},  // BLACK RECTANGLE
    {0x17, 0x21A8},  // UP DOWN ARROW WITH BASE
    {0x18, 0x2191},  // UPWARDS ARROW
    {0x19, 0x2193},  // DOWNWARDS ARROW
    {0x1A, 0x2192},  // RIGHTWARDS ARROW
    {0x1B, 0x2190},  // LEFTWARDS ARROW
    {0x1C, 0x221F},  // RIGHT ANGLE
    {0x1D, 0x2194},  // LEFT RIGHT ARROW
    {0x1E, 0x25B2},  // BLACK UP-POINTING TRIANGLE
    {0x1F, 0x25BC},  // BLACK DOWN-POINTING TRIANGLE
    {0x7F, 0x2302},  // HOUSE
};

TEST(CodePage437, ControlBytesAreTheScreensGlyphs) {
  for (const auto& [byte, code_point] : control_glyphs) {
    EXPECT_EQ(render_file_text(std::string(1, static_cast<char>(byte)), TextRendering::utf8_glyphs),
              utf8(code_point))
        << "byte " << std::hex << static_cast<int>(byte);
  }
}

}  // namespace
}  // namespace doket
