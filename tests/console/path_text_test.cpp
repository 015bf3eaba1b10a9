#include "console/path_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace doket {
namespace {

struct PathCase {
  std::string name;
  std::string path;
  std::string as_utf8;
  std::string as_bytes;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class RenderPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RenderPath, NoByteOfThePathCanDriveATerminal) {
  EXPECT_EQ(render_path(GetParam().path, TextRendering::utf8_glyphs), GetParam().as_utf8);
  EXPECT_EQ(render_path(GetParam().path, TextRendering::bytes), GetParam().as_bytes);
}

// String literals are split where a hex escape would swallow the next
// character.
INSTANTIATE_TEST_SUITE_P(
    Paths, RenderPath,
    ::testing::Values(
        PathCase{"Plain", "/home/user/skp/personal.app", "/home/user/skp/personal.app",
                 "/home/user/skp/personal.app"},
        // C0 controls, tab and line feed among them, and DEL.
        PathCase{"Escape", "a\x1b[2Jb.app", "a?[2Jb.app", "a?[2Jb.app"},
        PathCase{"Bell", "bell\x07.app", "bell?.app", "bell?.app"},
        PathCase{"Tab", "a\tb", "a?b", "a?b"},
        PathCase{"LineFeedAndReturn", "a\nb\rc", "a?b?c", "a?b?c"},
        PathCase{"Delete",
                 "a\x7f"
                 "b",
                 "a?b", "a?b"},
        PathCase{"Nul", std::string("a\0b", 3), "a?b", "a?b"},
        // The C1 controls: two bytes each in UTF-8, one "?" each; as
        // bytes, the second byte is the control.
        PathCase{"Utf8Csi",
                 "a\xc2\x9b"
                 "2J",
                 "a?2J", "a\xc2?2J"},
        PathCase{"Utf8C1Edges", "\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0", "\xc2?\xc2?\xc2\xa0"},
        PathCase{"Utf8NextLine",
                 "a\xc2\x85"
                 "b",
                 "a?b", "a\xc2?b"},
        PathCase{"EightBitCsi",
                 "a\x9b"
                 "2J",
                 "a?2J", "a?2J"},
        // The bidirectional controls, which reorder what a terminal shows:
        // right-to-left override (U+202E) and the ends of both ranges. As
        // bytes, the second bytes 80h and 81h are C1 controls.
        PathCase{"RightToLeftOverride",
                 "evil\xe2\x80\xae"
                 "ppa.exe",
                 "evil?ppa.exe",
                 "evil\xe2?\xae"
                 "ppa.exe"},
        PathCase{"BidiEmbeddingEnds", "\xe2\x80\xaa\xe2\x80\xae", "??", "\xe2?\xaa\xe2?\xae"},
        PathCase{"BidiIsolateEnds", "\xe2\x81\xa6\xe2\x81\xa9", "??", "\xe2?\xa6\xe2?\xa9"},
        // The marks, the rest of the Bidi_Control set: U+061C (two bytes),
        // U+200E, U+200F.
        PathCase{"ArabicLetterMark",
                 "a\xd8\x9c"
                 "b",
                 "a?b", "a\xd8?b"},
        PathCase{"DirectionMarks", "\xe2\x80\x8e\xe2\x80\x8f", "??", "\xe2??\xe2??"},
        // The other invisible format characters a terminal acts on: the
        // line and paragraph separators, the zero-width space and the
        // byte-order mark.
        PathCase{"LineAndParagraphSeparators", "\xe2\x80\xa8\xe2\x80\xa9", "??",
                 "\xe2?\xa8\xe2?\xa9"},
        PathCase{"ZeroWidthSpace", "\xe2\x80\x8b", "?", "\xe2??"},
        PathCase{"ByteOrderMark", "\xef\xbb\xbf.app", "?.app", "\xef\xbb\xbf.app"},
        // Their neighbours pass: U+061B, U+061D, U+200A, the joiners
        // U+200C and U+200D that scripts and emoji need, U+2010, U+2027,
        // U+202F, U+2065, U+206A, U+FEFE, U+FF00.
        PathCase{"ControlNeighbours",
                 "\xd8\x9b\xd8\x9d\xe2\x80\x8a\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa7"
                 "\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xef\xbb\xbe\xef\xbc\x80",
                 "\xd8\x9b\xd8\x9d\xe2\x80\x8a\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa7"
                 "\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xef\xbb\xbe\xef\xbc\x80",
                 "\xd8?\xd8?\xe2??\xe2??\xe2??\xe2??\xe2?\xa7"
                 "\xe2?\xaf\xe2?\xa5\xe2?\xaa\xef\xbb\xbe\xef\xbc?"},
        // Overlong forms: two bytes for '/', three for '/', two for CSI.
        PathCase{"OverlongTwoBytes",
                 "a\xc0\xaf"
                 "b",
                 "a??b",
                 "a\xc0\xaf"
                 "b"},
        PathCase{"OverlongThreeBytes",
                 "a\xe0\x80\xaf"
                 "b",
                 "a???b",
                 "a\xe0?\xaf"
                 "b"},
        PathCase{"OverlongFourBytes", "\xf0\x80\x80\xaf", "????", "\xf0??\xaf"},
        PathCase{"OverlongCsi", "\xc1\x9b", "??", "\xc1?"},
        PathCase{"Surrogate", "\xed\xa0\x80", "???", "\xed\xa0?"},
        PathCase{"LastSurrogate", "\xed\xbf\xbf", "???", "\xed\xbf\xbf"},
        PathCase{"PastU10FFFF", "\xf4\x90\x80\x80", "????", "\xf4???"},
        PathCase{"LeadF5", "\xf5\x80\x80\x80", "????", "\xf5???"},
        PathCase{"LeadFF",
                 "\xff"
                 "a",
                 "?a",
                 "\xff"
                 "a"},
        PathCase{"LoneContinuation",
                 "a\xa9"
                 "b",
                 "a?b",
                 "a\xa9"
                 "b"},
        PathCase{"TruncatedAtTheEnd", "euro\xe2\x82", "euro??", "euro\xe2?"},
        PathCase{"TruncatedBeforeAscii",
                 "\xe2\x82"
                 "x",
                 "??x", "\xe2?x"},
        PathCase{"TruncatedFourBytes", "\xf0\x9f\x98", "???", "\xf0??"},
        PathCase{"TruncatedBeforeALead", "\xc3\xc3\xa9", "?\xc3\xa9", "\xc3\xc3\xa9"},
        // Well-formed names pass in UTF-8; as bytes, only their bytes
        // 80h to 9Fh are changed.
        PathCase{"EAcute", "caf\xc3\xa9.app", "caf\xc3\xa9.app", "caf\xc3\xa9.app"},
        PathCase{"Euro", "\xe2\x82\xac.app", "\xe2\x82\xac.app", "\xe2?\xac.app"},
        PathCase{"Cjk", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.app",
                 "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.app", "\xe6?\xa5\xe6?\xac\xe8\xaa?.app"},
        // The ends of each range RFC 3629 allows: U+0800, U+D7FF, U+E000,
        // U+10000, U+10FFFF.
        PathCase{"RangeEnds",
                 "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                 "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                 "\xe0\xa0?\xed?\xbf\xee??\xf0???\xf4?\xbf\xbf"}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
