#include "console/file_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace doket {
namespace {

struct RenderCase {
  std::string name;
  std::string file_text;
  std::string as_glyphs;
  std::string as_bytes;
  friend void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }
};

class RenderFileText : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderFileText, NeitherRenderingLetsControlBytesThrough) {
  EXPECT_EQ(render_file_text(GetParam().file_text, TextRendering::utf8_glyphs),
            GetParam().as_glyphs);
  EXPECT_EQ(render_file_text(GetParam().file_text, TextRendering::bytes), GetParam().as_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, RenderFileText,
    ::testing::Values(
        RenderCase{"Ascii", "Dentist 10 Elm St.", "Dentist 10 Elm St.", "Dentist 10 Elm St."},
        RenderCase{"Tab", "a\tb", "a\tb", "a\tb"},
        RenderCase{"Smileys", "\x01\x02\x03", "☺☻♥", "???"},
        RenderCase{"LineFeedAndReturn", "line\nfeed\r", "line◙feed♪", "line?feed?"},
        RenderCase{"EscapeSequences", "\x1b[2J\x1b]0;owned\x07", "←[2J←]0;owned•",
                   "?[2J?]0;owned?"},
        RenderCase{"LastControlAndDelete", "\x1f\x7f~", "▼⌂~", "??~"},
        // 80h to 9Fh are C1 controls to a terminal in an
        // ISO 8859 locale.
        RenderCase{"Accents", "Caf\x82 \x9b\x9c", "Café ¢£", "Caf? ??"},
        RenderCase{"AccentsFromA0",
                   "Ma\xa4"
                   "ana \xa0\xa1",
                   "Mañana áí",
                   "Ma\xa4"
                   "ana \xa0\xa1"},
        RenderCase{"BoxDrawing", "\xb0\xc9\xcd\xbb\xdb", "░╔═╗█", "\xb0\xc9\xcd\xbb\xdb"},
        RenderCase{"GreekAndSymbols", "\xe0\xe1\xe3\xf8\xfd\xfe\xff", "αßπ°²■\u00a0",
                   "\xe0\xe1\xe3\xf8\xfd\xfe\xff"},
        RenderCase{"RowEdges", "\x80\x9f\xa0\xbf\xc0\xdf", "Çƒá┐└▀", "??\xa0\xbf\xc0\xdf"},
        // The UTF-8 form of CSI (U+009B) is two PC characters;
        // as bytes, its second byte is the 8-bit CSI itself.
        RenderCase{"Utf8FormOfCsi",
                   "\xc2\x9b"
                   "2J",
                   "┬¢2J", "\xc2?2J"}),
    testing::CaseName{});

struct C1Case {
  unsigned char byte;
  const char* glyph;  // the byte's code page 437 character
  friend void PrintTo(const C1Case& c, std::ostream* os) { *os << static_cast<int>(c.byte); }
};

// "Byte9B" for 9Bh.
std::string hex_name(const ::testing::TestParamInfo<C1Case>& test) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return std::string("Byte") + digits[test.param.byte >> 4] + digits[test.param.byte & 0xF];
}

class RenderC1Byte : public ::testing::TestWithParam<C1Case> {};

// 80h to 9Fh are letters to the PC and controls to a terminal that honours
// 8-bit controls (9Bh is CSI, 9Dh OSC): as glyphs they are the PC's letters,
// as bytes each is "?".
TEST_P(RenderC1Byte, IsAGlyphInUtf8AndAQuestionMarkAsBytes) {
  const std::string text = std::string("[") + static_cast<char>(GetParam().byte) + "]";
  EXPECT_EQ(render_file_text(text, TextRendering::utf8_glyphs),
            std::string("[") + GetParam().glyph + "]");
  EXPECT_EQ(render_file_text(text, TextRendering::bytes), "[?]");
}

INSTANTIATE_TEST_SUITE_P(
    C1, RenderC1Byte,
    ::testing::Values(C1Case{0x80, "Ç"}, C1Case{0x81, "ü"}, C1Case{0x82, "é"}, C1Case{0x83, "â"},
                      C1Case{0x84, "ä"}, C1Case{0x85, "à"}, C1Case{0x86, "å"}, C1Case{0x87, "ç"},
                      C1Case{0x88, "ê"}, C1Case{0x89, "ë"}, C1Case{0x8A, "è"}, C1Case{0x8B, "ï"},
                      C1Case{0x8C, "î"}, C1Case{0x8D, "ì"}, C1Case{0x8E, "Ä"}, C1Case{0x8F, "Å"},
                      C1Case{0x90, "É"}, C1Case{0x91, "æ"}, C1Case{0x92, "Æ"}, C1Case{0x93, "ô"},
                      C1Case{0x94, "ö"}, C1Case{0x95, "ò"}, C1Case{0x96, "û"}, C1Case{0x97, "ù"},
                      C1Case{0x98, "ÿ"}, C1Case{0x99, "Ö"}, C1Case{0x9A, "Ü"}, C1Case{0x9B, "¢"},
                      C1Case{0x9C, "£"}, C1Case{0x9D, "¥"}, C1Case{0x9E, "₧"}, C1Case{0x9F, "ƒ"}),
    hex_name);

// Every byte a text can hold, rendered as bytes: one byte comes out, and it
// is neither a C0 control but tab, nor DEL, nor a C1 control.
TEST(RenderFileText, NoByteRenderedAsBytesCanDriveATerminal) {
  for (int value = 1; value < 256; ++value) {
    const std::string out =
        render_file_text(std::string(1, static_cast<char>(value)), TextRendering::bytes);
    ASSERT_EQ(out.size(), 1U) << value;
    const auto byte = static_cast<unsigned char>(out[0]);
    EXPECT_FALSE((byte < 0x20 && byte != '\t') || (byte >= 0x7F && byte <= 0x9F)) << value;
  }
}

// Every byte a text can hold: the UTF-8 rendering is well-formed and holds
// nothing below 20h but the tab.
TEST(RenderFileText, EveryByteBecomesPrintableUtf8) {
  for (int value = 1; value < 256; ++value) {
    const std::string text(1, static_cast<char>(value));
    const std::string glyph = render_file_text(text, TextRendering::utf8_glyphs);
    ASSERT_FALSE(glyph.empty()) << value;
    const auto lead = static_cast<unsigned char>(glyph[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    EXPECT_EQ(glyph.size(), length) << value;
    for (std::size_t i = 1; i < glyph.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(glyph[i]) & 0xC0, 0x80) << value;
    }
    if (length == 1) {
      EXPECT_TRUE(lead == '\t' || (lead >= 0x20 && lead < 0x7F)) << value;
    }
  }
}

}  // namespace
}  // namespace doket
