/*
 * Checks the iCalendar writer from the folding of single lines up to whole events, lists and date
 * values. fold_content_line is the common tool: it folds a line through the writer's room,
 * compares that with property(), and gives the later tests their expected text. The folding is
 * itself checked by splitting the output into physical lines and unfolding it, and against lines
 * written out by hand. The writer keeps its output until flush() or until it has a large chunk, so
 * each test flushes before it reads what its sink collected.
 */
#include "export/ics_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace doket {
namespace {

using namespace std::chrono;

// Times counts copies and not octets: 39 times "é" is 78 octets in UTF-8.
std::string repeat(std::string_view text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated.append(text);
  return repeated;
}

// The content line as the writer writes it, folded in its room as the
// events' lines are; where the line has a name, property() must write it
// the same way.
std::string fold_content_line(std::string_view line) {
  std::string in_room;
  IcsWriter room_writer([&in_room](std::string_view octets) { in_room.append(octets); });
  // The steps must keep this order. Room for the longest folded form is reserved first, the line
  // is copied in unfolded, end_line_in_room folds it there and adds the line end, and commit takes
  // over what it returns. Reserving line.size() alone would leave no space for the folds.
  char* start = room_writer.room(IcsWriter::most_folded(line.size()));
  std::copy(line.begin(), line.end(), start);
  room_writer.commit(room_writer.end_line_in_room(start, start + line.size()));
  room_writer.flush();
  // Splits at the first colon, so a value may hold more of them. A line with no colon, such as 75
  // letters, has no name to pass and is folded in the room only.
  if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string by_property;
    IcsWriter ics([&by_property](std::string_view octets) { by_property.append(octets); });
    ics.property(line.substr(0, colon), line.substr(colon + 1));
    ics.flush();
    EXPECT_EQ(by_property, in_room) << "property() and the room fold apart";
  }
  return in_room;
}

// True for the second and later octets of a UTF-8 character, whose top two bits are 10. "é" is C3
// A9: C3 gives C0 and begins a character, A9 gives 80 and continues it.
bool continues_character(char octet) { return (static_cast<unsigned char>(octet) & 0xC0) == 0x80; }

struct FoldCase {
  std::string name;
  std::string line;
  // False for octets that form no characters; the test then expects each line but the last to be
  // filled to exactly 75.
  bool utf8 = true;
  friend void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
};

class FoldContentLine : public ::testing::TestWithParam<FoldCase> {};

// Folded lines end in CR LF, hold at most 75 octets, continue after one
// space, unfold to the line, begin no line inside a UTF-8 character and fold
// no earlier than they must; text that is not UTF-8 at exactly 75 octets.
TEST_P(FoldContentLine, PhysicalLinesFitAndUnfoldToTheLine) {
  const std::string& line = GetParam().line;
  const std::string folded = fold_content_line(line);
  ASSERT_TRUE(folded.ends_with("\r\n"));
  std::vector<std::string> physical;
  // Cuts the output at each CR LF. The ASSERT above makes sure the last line has one too, so the
  // loop ends exactly at the end of the text.
  for (std::size_t begin = 0; begin < folded.size();) {
    const std::size_t end = folded.find("\r\n", begin);
    ASSERT_NE(end, std::string::npos);
    physical.push_back(folded.substr(begin, end - begin));
    begin = end + 2;
  }
  std::string unfolded;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    const std::string& text = physical[i];
    EXPECT_LE(text.size(), max_line_octets) << "line " << i;
    // Takes off the one space that marks a continuation; a further space would belong to the line
    // and must come back when unfolding.
    const std::string content = i == 0 ? text : text.substr(1);
    if (i > 0) {
      ASSERT_TRUE(text.starts_with(' ')) << "line " << i;
      ASSERT_FALSE(content.empty()) << "line " << i;
    }
    unfolded.append(content);
    // The checks below look at the line after this one, which the last line does not have.
    if (i + 1 == physical.size()) break;
    if (!GetParam().utf8) {
      EXPECT_EQ(text.size(), max_line_octets) << "line " << i;
    } else {
      // Octet 0 of the next line is the fold's space and octet 1 the first of its content, so it
      // needs at least two octets before [1] is read.
      ASSERT_GT(physical[i + 1].size(), 1U) << "line " << i + 1;
      EXPECT_FALSE(continues_character(physical[i + 1][1])) << "line " << i + 1;
      // The next character would not have fitted.
      std::size_t next = 1;
      // Counts the octets of the first character on the next line: one, and one more for each
      // octet that continues it, up to the end of that line.
      while (next < physical[i + 1].size() - 1 && continues_character(physical[i + 1][1 + next])) {
        ++next;
      }
      // In "SUMMARY:" with 39 "é" the first line has 74 octets and the next character 2. 74 + 2 =
      // 76 is over 75, so the fold was needed there.
      EXPECT_GT(text.size() + next, max_line_octets) << "line " << i;
    }
  }
  EXPECT_EQ(unfolded, line);
  // A line of 75 octets stays whole, and one of 76 is folded.
  EXPECT_EQ(physical.size() > 1, line.size() > max_line_octets);
}

// The shifted cases move where the characters fall at the fold. After "AB:" 24 euro signs end at
// exactly 3 + 72 = 75 octets, while after "A:" they end at 74 and the next does not fit.
INSTANTIATE_TEST_SUITE_P(
    Lines, FoldContentLine,
    ::testing::Values(FoldCase{"Empty", ""}, FoldCase{"Exactly75", std::string(75, 'a')},
                      FoldCase{"Octets76", std::string(76, 'a')},
                      FoldCase{"ManyLines", "DESCRIPTION:" + std::string(400, 'x')},
                      FoldCase{"TwoOctetCharacters", "SUMMARY:" + repeat("é", 39)},
                      FoldCase{"TwoOctetsOddStart", "SUMMARY;X=1:" + repeat("é", 100)},
                      FoldCase{"ThreeOctets", "A:" + repeat("€", 60)},
                      FoldCase{"ThreeOctetsShifted", "AB:" + repeat("€", 60)},
                      FoldCase{"FourOctets", "A:" + repeat("😀", 50)},
                      FoldCase{"FourOctetsShifted", "ABC:" + repeat("😀", 50)},
                      FoldCase{"Mixed", "X:" + repeat("aé€😀", 30)},
                      FoldCase{"NotUtf8", std::string(200, '\x80'), false}),
    testing::CaseName{});

TEST(FoldContentLine, TwoOctetCharactersMoveWholeToTheNextLine) {
  // 8 + 78 octets: 33 characters fill 74 octets, the 34th would make 76.
  EXPECT_EQ(fold_content_line("SUMMARY:" + repeat("é", 39)),
            "SUMMARY:" + repeat("é", 33) + "\r\n " + repeat("é", 6) + "\r\n");
}

TEST(FoldContentLine, Octet76BeginsTheContinuation) {
  EXPECT_EQ(fold_content_line(std::string(75, 'a')), std::string(75, 'a') + "\r\n");
  EXPECT_EQ(fold_content_line(std::string(76, 'a')), std::string(75, 'a') + "\r\n a\r\n");
  // A continuation takes 74 octets beside its space, so 150 letters make lines of 75, 74 and 1.
  EXPECT_EQ(fold_content_line(std::string(75 + 74 + 1, 'a')),
            std::string(75, 'a') + "\r\n " + std::string(74, 'a') + "\r\n a\r\n");
}

struct EscapeCase {
  std::string name;
  std::string text;
  std::string value;
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class EscapeText : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeText, BackslashBeforeDelimitersAndLineFeedAsN) {
  EXPECT_EQ(escape_text(GetParam().text), GetParam().value);
}

// In EscapedLooking the text already holds backslashes, which are doubled like any other:
// backslash and "n" become two backslashes and "n", and stay distinct from an escaped line feed.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeText,
    ::testing::Values(EscapeCase{"Plain", "Lunch with Sam", "Lunch with Sam"},
                      EscapeCase{"Comma", "Hale, Dr.", "Hale\\, Dr."},
                      EscapeCase{"Semicolon", "a;b;", "a\\;b\\;"},
                      EscapeCase{"Backslash", "C:\\DOS\\", "C:\\\\DOS\\\\"},
                      EscapeCase{"LineFeed", "one\ntwo\n", "one\\ntwo\\n"},
                      EscapeCase{"EscapedLooking", "\\n\\,", "\\\\n\\\\\\,"},
                      EscapeCase{"AllInARow", "\\;,\n", "\\\\\\;\\,\\n"},
                      // Colons, quotes and UTF-8 need nothing in a TEXT value.
                      EscapeCase{"LeftAlone", "10:30 \"Café\" ☺", "10:30 \"Café\" ☺"}),
    testing::CaseName{});

// Room reserved for a line by most_folded always holds it folded, however
// its UTF-8 characters fall at the folds: "SUMMARY:" and up to 400
// characters of one to four octets, and octets that are not UTF-8.
TEST(IcsWriter, MostFoldedHoldsEveryFoldedLine) {
  // Growing the line by one character at a time brings each width to each place it can have at a
  // fold. The longest is 8 + 400 * 4 = 1608 octets.
  for (const std::string character : {"a", "é", "─", "😀", "\xFF"}) {
    std::string line = "SUMMARY:";
    for (int count = 0; count <= 400; ++count) {
      ASSERT_LE(fold_content_line(line).size(), IcsWriter::most_folded(line.size()))
          << count << " characters of " << character.size() << " octets";
      line += character;
    }
  }
}

TEST(IcsWriter, WritesFoldedContentLinesInOrder) {
  std::string written;
  IcsWriter ics([&written](std::string_view text) { written.append(text); });
  ics.begin("VEVENT");
  ics.property("DTSTART;VALUE=DATE", "20261222");
  ics.property("RRULE", "FREQ=WEEKLY;BYDAY=MO,WE");  // raw: not escaped
  // text_property() escapes its value while property() writes it as given. An RRULE needs its
  // semicolons and commas raw, and a summary must have them escaped.
  ics.text_property("SUMMARY", "Hale, Dr.; room 2\nbring X-rays");
  ics.text_property("DESCRIPTION", repeat("é", 39));
  ics.end("VEVENT");
  const std::vector<std::string> expected = {
      "BEGIN:VEVENT\r\n",
      "DTSTART;VALUE=DATE:20261222\r\n",
      "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n",
      "SUMMARY:Hale\\, Dr.\\; room 2\\nbring X-rays\r\n",
      // 12 + 62 octets, then 16 characters.
      "DESCRIPTION:" + repeat("é", 31) + "\r\n " + repeat("é", 8) + "\r\n",
      "END:VEVENT\r\n",
  };
  // Nothing may have reached the sink yet: an event this small stays in the writer until flush().
  EXPECT_EQ(written, "") << "handed on before flush()";
  ics.flush();
  std::string all;
  for (const std::string& line : expected) all += line;
  EXPECT_EQ(written, all);
}

TEST(IcsWriter, HandsOnWholeContentLinesInLargeChunks) {
  std::vector<std::string> chunks;
  IcsWriter ics([&chunks](std::string_view text) { chunks.emplace_back(text); });
  const std::string summary = repeat("é", 39);  // folded: two physical lines
  // Each line takes 91 octets: 86 of content, 3 for its fold and 2 for its end. Together that is
  // 910,000, enough for several chunks.
  for (int i = 0; i < 10'000; ++i) ics.text_property("SUMMARY", summary);
  ics.flush();
  ASSERT_GT(chunks.size(), 1U);
  // Fewer than 100 chunks means an average above 9,000 octets, so lines are not handed on one by
  // one.
  EXPECT_LT(chunks.size(), 100U);
  const std::string line = fold_content_line("SUMMARY:" + summary);
  for (const std::string& chunk : chunks) {
    // All the lines are the same and equally long, so a chunk holds whole lines just when its size
    // divides by that length.
    EXPECT_EQ(chunk.size() % line.size(), 0U) << "a content line split between chunks";
  }
}

// per_line is the number of values expected on each content line, and adds up to values. Empty
// means that no line is written at all, not one without values.
struct ListCase {
  std::string name;
  std::size_t values;
  std::vector<std::size_t> per_line;
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class ListProperty : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListProperty, SplitsIntoLinesOfAtMost100Values) {
  std::vector<std::string> values;
  // Eight digits each, like a DATE value. They need not be real dates, since the list is written
  // as given, and their rising numbers show any change of order.
  for (std::size_t i = 0; i < GetParam().values; ++i)
    values.push_back(std::to_string(20260000 + i));
  std::string written;
  IcsWriter ics([&written](std::string_view text) { written.append(text); });
  ics.list_property("RDATE;VALUE=DATE", values);
  ics.flush();
  std::string expected;
  std::size_t next = 0;
  for (const std::size_t count : GetParam().per_line) {
    std::string line = "RDATE;VALUE=DATE:";
    // next runs on across the lines, so the second line starts with the value after the first
    // line's last. The comma goes between values, not at a line's end.
    for (std::size_t i = 0; i < count; ++i) line.append((i > 0 ? "," : "") + values[next++]);
    // A full line has 17 + 800 + 99 = 916 octets, so each of these content lines is itself folded.
    expected += fold_content_line(line);
  }
  EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, ListProperty,
                         ::testing::Values(ListCase{"None", 0, {}}, ListCase{"One", 1, {1}},
                                           ListCase{"Exactly100", 100, {100}},
                                           ListCase{"Values101", 101, {100, 1}},
                                           ListCase{"Values250", 250, {100, 100, 50}}),
                         testing::CaseName{});

struct DateTimeCase {
  std::string name;
  std::string value;
  std::string expected;
  friend void PrintTo(const DateTimeCase& c, std::ostream* os) { *os << c.name; }
};

// put_date's DATE value as a string.
std::string date_put(year_month_day date) {
  // put_date writes into the caller's buffer, which must hold date_octets, and its result bounds
  // the string, so no terminating zero is needed.
  std::array<char, date_octets> text{};
  return {text.data(), put_date(text.data(), date)};
}

class FormatDateTime : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(FormatDateTime, FixedWidthDigits) { EXPECT_EQ(GetParam().value, GetParam().expected); }

// Years 1 and 9999 are still written as they are. One second before the first, or the first second
// after the last, gives the epoch, 19700101T000000Z, and so do the least and greatest 64-bit
// counts.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatDateTime,
    ::testing::Values(
        DateTimeCase{"DateFirstDay", date_put(1900y / January / 1), "19000101"},
        DateTimeCase{"DateLastDay", date_put(2155y / December / 31), "21551231"},
        DateTimeCase{"LocalMorning", format_local_date_time(2026y / March / 5, 9, 7),
                     "20260305T090700"},
        DateTimeCase{"LocalMidnight", format_local_date_time(2000y / February / 29, 0, 0),
                     "20000229T000000"},
        DateTimeCase{"LocalLastMinute", format_local_date_time(2026y / December / 22, 23, 59),
                     "20261222T235900"},
        DateTimeCase{"UtcEpoch", format_utc_date_time(sys_seconds{}), "19700101T000000Z"},
        DateTimeCase{"UtcLastSecond",
                     format_utc_date_time(sys_days{2026y / December / 22} + 23h + 59min + 59s),
                     "20261222T235959Z"},
        // Before 1970 the seconds are negative: the day must round down.
        DateTimeCase{"UtcBeforeEpoch", format_utc_date_time(sys_seconds{} - 1s),
                     "19691231T235959Z"},
        DateTimeCase{"UtcIn1900",
                     format_utc_date_time(sys_days{1900y / March / 1} + 12h + 5min + 6s),
                     "19000301T120506Z"},
        // A file's time outside the years 1 to 9999 has no four-digit year.
        DateTimeCase{"UtcFirstSecondOfYear1", format_utc_date_time(sys_days{1y / January / 1}),
                     "00010101T000000Z"},
        DateTimeCase{"UtcLastSecondOfYear9999",
                     format_utc_date_time(sys_days{9999y / December / 31} + 23h + 59min + 59s),
                     "99991231T235959Z"},
        DateTimeCase{"UtcBeforeYear1", format_utc_date_time(sys_days{1y / January / 1} - 1s),
                     "19700101T000000Z"},
        DateTimeCase{"UtcAfterYear9999", format_utc_date_time(sys_days{10000y / January / 1}),
                     "19700101T000000Z"},
        DateTimeCase{"UtcLeastTime",
                     format_utc_date_time(
                         sys_seconds{seconds{std::numeric_limits<std::int64_t>::min()}}),
                     "19700101T000000Z"},
        DateTimeCase{"UtcGreatestTime",
                     format_utc_date_time(
                         sys_seconds{seconds{std::numeric_limits<std::int64_t>::max()}}),
                     "19700101T000000Z"}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
