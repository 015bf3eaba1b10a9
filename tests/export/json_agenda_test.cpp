// The agenda as JSON on files in memory: strings escaped as JSON requires,
// the document's exact bytes for a small file, and what a file that is none,
// a file cut short and a crowded day make of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "export/json_agenda.h"
#include "export/json_text.h"
#include "support/memory_source.h"
#include "support/reports.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::DayRecordFields;
using builder::every_day_rule;
using namespace std::chrono;

// Builds appointment files in memory, runs them through the JSON export and compares the result
// with literal text. The agenda tests share write_json, which exports a range of days and returns
// the verdict, the pieces in the order they came and the faults. Tests that compare text join the
// pieces; the crowded day also measures them one by one. 2031 has no 29 February, so first_day +
// days{2} is already 1 March.
constexpr sys_days first_day{year{2031} / February / 27};

TEST(JsonString, EscapesWhatJsonRequiresAndNoMore) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The case with control characters passes its length, 5, because a string built from the bare
  // literal would end at the leading NUL and be empty.
  const std::vector<Case> cases = {
      {"Team meeting", R"("Team meeting")"},
      {"", R"("")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\doket)", R"("C:\\doket")"},
      {"a\tb\nc\rd\be\ff", R"("a\tb\nc\rd\be\ff")"},
      {std::string("\x00\x01\x1b\x1f\x7f", 5), R"("\u0000\u0001\u001b\u001f\u007f")"},
      // UTF-8 passes as it is, / and the printable ASCII too.
      {"Caf\xc3\xa9 \xe2\x98\xba 1/2 ~", "\"Caf\xc3\xa9 \xe2\x98\xba 1/2 ~\""},
  };
  for (const Case& row : cases) {
    // The bracket shows that the function appends: one that assigned to out would lose it.
    std::string out = "[";
    append_json_string(out, row.text);
    EXPECT_EQ(out, "[" + row.json) << row.json;
  }
}

struct Written {
  bool accepted = false;
  std::vector<std::string> pieces;
  std::vector<std::string> faults;
  [[nodiscard]] std::string all() const {
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    return joined;
  }
};

// The file name holds a backslash and quotes, so the document's head goes through the escaping
// too. The lambdas fill out while the export runs, and emplace_back copies the bytes of each view,
// so the pieces outlast the call.
Written write_json(const std::string& file, DayRange range, bool every_day = false) {
  testing::MemorySource source(file);
  ByteReader reader(source);
  Written out;
  FileReport report = testing::quiet_report();
  report.fault = [&](const FileError& fault) { out.faults.emplace_back(fault.what()); };
  out.accepted =
      export_json_agenda(reader,
                         {.file = "dir\\my \"file\".app", .range = range, .every_day = every_day},
                         report, [&](std::string_view bytes) { out.pieces.emplace_back(bytes); });
  return out;
}

// Two days of dated items out of time order, odd times and texts that need
// escapes, and an entry of every day.
std::string small_file() {
  auto read_the_post = builder::RecurringEntryFields{
      .hour = 8, .minute = 30, .rule = every_day_rule(), .text = "Read the post"};
  // The bytes 0x82 and 0x01 are expected back as é and ☺ in UTF-8, their characters in DOS code
  // page 437.
  return AppointmentFileBuilder::file(
             {{.date = date_bytes(year_month_day{first_day}),
               .note = "Figures \"due\"",
               .entries = {{.hour = 14, .minute = 15, .text = "Dentist, Dr. H\x82le"},
                           {.hour = 9, .minute = 30, .text = "Tab\there \\ \x01"},
                           {.hour = 25, .minute = 0, .text = "Past midnight"}}},
              {.date = date_bytes(year_month_day{first_day + days{2}}),
               .entries = {{.hour = -3, .minute = 7, .text = "Before midnight"}}}},
             {read_the_post})
      .bytes();
}

TEST(JsonAgenda, WritesEachDayOnALineOfItsOwn) {
  const Written out = write_json(small_file(), {first_day, first_day + days{2}});
  EXPECT_TRUE(out.accepted);
  EXPECT_TRUE(out.faults.empty());
  // The rule's entry is sorted in among the dated ones. Hours outside the day stay with their
  // date: -3:07 comes before 08:30 on 1 March, 25:00 after 14:15 on 27 February. The 28th has no
  // record of its own and is listed for the rule alone.
  EXPECT_EQ(out.all(),
            R"({"file":"dir\\my \"file\".app","from":"2031-02-27","to":"2031-03-01","days":[)"
            "\n"
            R"({"date":"2031-02-27","weekday":"Thursday","notes":["Figures \"due\""],)"
            R"("appointments":[{"time":"08:30","text":"Read the post"},)"
            R"({"time":"09:30","text":"Tab\there \\ )"
            "\xe2\x98\xba"
            R"("},{"time":"14:15","text":"Dentist, Dr. H)"
            "\xc3\xa9"
            R"(le"},{"time":"25:00","text":"Past midnight"}]},)"
            "\n"
            R"({"date":"2031-02-28","weekday":"Friday","notes":[],)"
            R"("appointments":[{"time":"08:30","text":"Read the post"}]},)"
            "\n"
            R"({"date":"2031-03-01","weekday":"Saturday","notes":[],)"
            R"("appointments":[{"time":"-3:07","text":"Before midnight"},)"
            R"({"time":"08:30","text":"Read the post"}]})"
            "\n]}\n");
}

TEST(JsonAgenda, DaysWithNothingOnlyWhenEveryDayIsAsked) {
  const std::string file =
      AppointmentFileBuilder::file({{.date = date_bytes(year_month_day{first_day}),
                                     .entries = {{.hour = 9, .text = "Only this"}}}})
          .bytes();
  const DayRange range{first_day - days{1}, first_day + days{1}};
  const std::string head =
      R"({"file":"dir\\my \"file\".app","from":"2031-02-26","to":"2031-02-28","days":[)"
      "\n";
  // Has no trailing comma, so that it can be the last day of one document and, with a comma added,
  // the middle day of the other.
  const std::string only = R"({"date":"2031-02-27","weekday":"Thursday","notes":[],)"
                           R"("appointments":[{"time":"09:00","text":"Only this"}]})";
  EXPECT_EQ(write_json(file, range).all(), head + only + "\n]}\n");
  EXPECT_EQ(write_json(file, range, true).all(),
            head +
                R"({"date":"2031-02-26","weekday":"Wednesday","notes":[],"appointments":[]},)"
                "\n" +
                only + ",\n" +
                R"({"date":"2031-02-28","weekday":"Friday","notes":[],"appointments":[]})"
                "\n]}\n");
  // A range with nothing in it is a document without days.
  const DayRange empty{first_day + days{1}, first_day + days{5}};
  // A line break comes before a day and before the closing bracket, so without days a single one
  // is left between [ and ].
  EXPECT_EQ(write_json(file, empty).all(),
            R"({"file":"dir\\my \"file\".app","from":"2031-02-28","to":"2031-03-04","days":[)"
            "\n]}\n");
}

TEST(JsonAgenda, WritesNothingForAFileThatIsNone) {
  // The refusal has to come before any output: not even the head with the file name may have gone
  // out.
  const Written out = write_json("BEGIN:VCALENDAR\r\n", {first_day, first_day});
  EXPECT_FALSE(out.accepted);
  EXPECT_TRUE(out.pieces.empty());
  EXPECT_EQ(out.faults.size(), 1U);
}

TEST(JsonAgenda, ClosesTheDocumentAfterWhatACutFileHeld) {
  const std::string whole = small_file();
  // Cut inside the second record: the first day is whole, and the rule's
  // section is lost.
  const std::string cut = whole.substr(0, whole.find("Before midnight"));
  const Written out = write_json(cut, {first_day, first_day + days{2}});
  // Accepted does not mean read to the end; that the file was cut shows in the one fault.
  EXPECT_TRUE(out.accepted);
  EXPECT_EQ(out.faults.size(), 1U);
  const std::string all = out.all();
  EXPECT_NE(all.find(R"({"time":"25:00","text":"Past midnight"}]})"), std::string::npos) << all;
  EXPECT_EQ(all.find("Read the post"), std::string::npos) << all;
  EXPECT_TRUE(all.ends_with("}\n]}\n")) << all;
}

TEST(JsonAgenda, SendsACrowdedDayInPieces) {
  constexpr std::size_t entries = 200000;
  const std::string file =
      builder::crowded_day(date_bytes(year_month_day{first_day}), entries).bytes();
  const Written out = write_json(file, {first_day, first_day});
  std::size_t largest = 0;
  for (const std::string& piece : out.pieces) largest = std::max(largest, piece.size());
  // Over 6,000,000 bytes in pieces below 17 * 1024 = 17,408 makes at least 345 pieces. This check
  // also rules out empty output, for which largest would stay 0 and pass below.
  EXPECT_GT(out.all().size(), entries * 30);
  // A piece passes 16 KiB by one appointment at most.
  EXPECT_LT(largest, std::size_t{17} * 1024);
}

}  // namespace
}  // namespace doket
