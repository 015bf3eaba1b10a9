/*
 * Checks render_file_text on text taken as raw bytes. A table of named inputs goes through both
 * renderings and is compared with exact strings, while a sweep over the single byte values 1 to
 * 255 tests the form of the glyph rendering without naming the glyphs. The table therefore catches
 * a wrong glyph, and the sweep catches a malformed or unprintable one for a value the table leaves
 * out.
 */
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
    ::testing::Values(RenderCase{"Ascii", "Dentist 10 Elm St.", "Dentist 10 Elm St.", "Dentist 10 Elm St."},
                      RenderCase{"Tab", "a\tb", "a\tb", "a\tb"},
                      RenderCase{"Smileys", "\x01\x02\x03", "☺☻♥", "???"},
                      RenderCase{"LineFeedAndReturn", "line\nfeed\r", "line◙feed♪", "line?feed?"},
                      RenderCase{"EscapeSequences", "\x1b[2J\x1b]0;owned\x07", "←[2J←]0;owned•", "?[2J?]0;owned?"},
                      RenderCase{"LastControlAndDelete", "\x1f\x7f~", "▼⌂~", "??~"},
                      RenderCase{"Accents", "Caf\x82 \x9b\x9c", "Café ¢£", "Caf\x82 \x9b\x9c"},
                      RenderCase{"BoxDrawing", "\xb0\xc9\xcd\xbb\xdb", "░╔═╗█", "\xb0\xc9\xcd\xbb\xdb"},
                      RenderCase{"GreekAndSymbols", "\xe0\xe1\xe3\xf8\xfd\xfe\xff", "αßπ°²■\u00a0",
                                 "\xe0\xe1\xe3\xf8\xfd\xfe\xff"},
                      RenderCase{"RowEdges", "\x80\x9f\xa0\xbf\xc0\xdf", "Çƒá┐└▀", "\x80\x9f\xa0\xbf\xc0\xdf"}),
    testing::CaseName{});

// Every byte a text can hold: the UTF-8 rendering is well-formed and holds
// nothing below 20h but the tab.
TEST(RenderFileText, EveryByteBecomesPrintableUtf8) {
  for (int value = 1; value < 256; ++value) {
    const std::string text(1, static_cast<char>(value));
    const std::string glyph = render_file_text(text, TextRendering::utf8_glyphs);
    ASSERT_FALSE(glyph.empty()) << value;
    // Without the cast, a lead byte such as C3h is negative where char is signed, and would pass
    // for a one-byte character below.
    const auto lead = static_cast<unsigned char>(glyph[0]);
    // The lead byte tells how long one UTF-8 character is: é is C3 A9, so 2, and ☺ is E2 98 BA, so
    // 3. Equal sizes mean one character per input byte.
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
