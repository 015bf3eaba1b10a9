// The fuzzer's check of an iCalendar export (support/ics_check.h): it passes
// exports as doket-export writes them, and names each kind of fault, however
// the export is cut into pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "export/ics_export.h"
#include "support/case_name.h"
#include "support/ics_check.h"
#include "support/memory_source.h"
#include "support/reports.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using namespace std::chrono;

// The fault of text fed whole; the same must come of it fed an octet at a
// time.
std::string fault_of(const std::string& text) {
  // A fresh checker for each way of feeding, since a checker carries its state from one feed() to
  // the next. One octet at a time puts a cut inside each CR LF, fold and UTF-8 character.
  testing::IcsCheck whole;
  whole.feed(text);
  // finish() says that no more will come. Only then can a text that stops too early, such as an
  // empty one, be told from one still arriving.
  whole.finish();
  testing::IcsCheck octets;
  for (const char c : text) octets.feed(std::string_view(&c, 1));
  octets.finish();
  EXPECT_EQ(whole.fault(), octets.fault()) << text;
  return whole.fault();
}

const std::string begin = "BEGIN:VCALENDAR\r\n";
const std::string end = "END:VCALENDAR\r\n";

struct FaultCase {
  std::string name;
  std::string text;
  std::string fault;  // a part of the message; empty: sound
};

class IcsCheckTest : public ::testing::TestWithParam<FaultCase> {};

// Compares a part of the message, so the cases do not depend on its full wording.
TEST_P(IcsCheckTest, FindsTheFault) {
  const FaultCase& c = GetParam();
  const std::string fault = fault_of(c.text);
  // Sound text needs a branch of its own: find("") succeeds in any string, so the search below
  // would pass whatever fault was named.
  if (c.fault.empty()) {
    EXPECT_EQ(fault, "");
  } else {
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

// A content line of the given length, not counting its CR LF: 75 gives the four octets of "X-A:"
// and 71 letters. The length must be at least 4, or the unsigned subtraction wraps.
std::string line_of(std::size_t octets) { return "X-A:" + std::string(octets - 4, 'a') + "\r\n"; }

// A continuation's leading space counts towards its 75 octets: 1 + 74 passes and 1 + 75 does not.
// TabAndUtf8 ends with U+10FFFF, the highest code point, and PastMax has the one after it. The Nul
// case gives its length, 4 + 1 + 2 = 7, because a plain literal would end at the zero. CutByFold
// and FoldedEnd differ in where the fold falls: inside a character it is a fault, inside a name it
// is not.
INSTANTIATE_TEST_SUITE_P(
    Exports, IcsCheckTest,
    ::testing::Values(
        FaultCase{"Calendar", begin + end, ""},
        FaultCase{"NestedEvent", begin + "BEGIN:VEVENT\r\nUID:1\r\nEND:VEVENT\r\n" + end, ""},
        FaultCase{"Line75", begin + line_of(75) + end, ""},
        FaultCase{"Line76", begin + line_of(76) + end, "longer than 75"},
        FaultCase{"Continuation75", begin + line_of(75) + " " + std::string(74, 'b') + "\r\n" + end,
                  ""},
        FaultCase{"Continuation76", begin + line_of(75) + " " + std::string(75, 'b') + "\r\n" + end,
                  "longer than 75"},
        FaultCase{"TabAndUtf8",
                  begin + "X-A:\t\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\r\n" + end,
                  ""},
        FaultCase{"BareLf", begin + "X-A:a\n" + end, "LF without CR"},
        FaultCase{"BareCr", begin + "X-A:a\rb\r\n" + end, "CR without LF"},
        FaultCase{"CrAtEnd", begin + end + "\r", "without CR LF"},
        FaultCase{"NoLineEnd", begin + "END:VCALENDAR", "without CR LF"},
        FaultCase{"Overlong", begin + "X-A:\xC0\xAF\r\n" + end, "overlong"},
        FaultCase{"OverlongThree", begin + "X-A:\xE0\x80\xAF\r\n" + end, "overlong"},
        FaultCase{"Surrogate", begin + "X-A:\xED\xA0\x80\r\n" + end, "surrogate"},
        FaultCase{"PastMax", begin + "X-A:\xF4\x90\x80\x80\r\n" + end, "past U+10FFFF"},
        FaultCase{"FiveOctetLead", begin + "X-A:\xF8\x88\x80\x80\x80\r\n" + end, "starts no"},
        FaultCase{"StrayContinuation", begin + "X-A:\x80\r\n" + end, "starts no"},
        FaultCase{"CutShort", begin + "X-A:\xC3z\r\n" + end, "cut short"},
        FaultCase{"CutByFold", begin + "X-A:\xC3\r\n \xA9\r\n" + end, "cut by a line end"},
        FaultCase{"EndsInCharacter", begin + end + "\xE2\x96", "inside a UTF-8 character"},
        FaultCase{"Control", begin + "X-A:\x01\r\n" + end, "control character 1"},
        FaultCase{"Delete", begin + "X-A:\x7F\r\n" + end, "control character 127"},
        FaultCase{"Nul", begin + std::string("X-A:\0\r\n", 7) + end, "control character 0"},
        FaultCase{"C1", begin + "X-A:\xC2\x85\r\n" + end, "C1 control character U+0085"},
        FaultCase{"EmptyLine", begin + "\r\n" + end, "empty line"},
        FaultCase{"ContinuationFirst", " X-A:a\r\n" + begin + end, "continuation line"},
        FaultCase{"NoName", begin + ":a\r\n" + end, "no NAME:VALUE"},
        FaultCase{"NoColon", begin + "X-A\r\n" + end, "no NAME:VALUE"},
        FaultCase{"OutsideCalendar", "X-A:a\r\n" + begin + end, "outside VCALENDAR"},
        FaultCase{"OtherOutermost", "BEGIN:VEVENT\r\nEND:VEVENT\r\n", "outside VCALENDAR"},
        FaultCase{"Unclosed", begin + "BEGIN:VEVENT\r\n", "before END:VCALENDAR"},
        FaultCase{"CrossedEnds", begin + "BEGIN:VEVENT\r\n" + end + "END:VEVENT\r\n",
                  "END:VCALENDAR closes BEGIN:VEVENT"},
        FaultCase{"FoldedEnd", begin + "BEGIN:VEVENT\r\nEND:VEV\r\n ENT\r\n" + end, ""},
        FaultCase{"AfterCalendar", begin + end + begin + end, "after END:VCALENDAR"},
        FaultCase{"Nothing", "", "before END:VCALENDAR"}),
    testing::CaseName());

// An export with every byte a text can hold, long texts that fold and
// recurring entries passes.
TEST(IcsCheckExport, PassesAnExport) {
  std::string all_bytes;
  // Starts at 1, so the 255 bytes include each control character but zero, and the line feed,
  // comma, semicolon and backslash that iCalendar text must escape.
  for (int b = 1; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 22}, .note = all_bytes, .entries = {{.hour = 9, .text = all_bytes}}}},
          builder::typical_recurring(8))
          .bytes();
  testing::MemorySource source(file);
  ByteReader reader(source);
  testing::IcsCheck check;
  const FileReport report = testing::sound_file_report();
  // The checker gets the pieces just as the exporter hands them on, with no joined copy between.
  // The range is two whole years, so the recurring entries have room to occur.
  ASSERT_TRUE(export_ics(
      reader, {"check", sys_seconds{}, {sys_days{2026y / 1 / 1}, sys_days{2027y / 12 / 31}}},
      report, [&](std::string_view bytes) { check.feed(bytes); }));
  check.finish();
  EXPECT_EQ(check.fault(), "");
  // A calendar with nothing in it is sound too, as the case "Calendar" shows. More than 48 content
  // lines prove that entries were written and checked.
  EXPECT_GT(check.content_lines(), 8U * 6);
}

}  // namespace
}  // namespace doket
