/*
 * Runs the dated and the recurring scan over files built in memory and compares the printed notes,
 * the appended entries and the reader's final position with what is expected.
 * AppointmentFileBuilder makes the bytes, a MemorySource feeds them to a ByteReader, and a scan
 * takes that reader, the day to show and an empty DayList; the dated scan also takes a console and
 * a damage callback. Most dated cases are rows of one table, where odd lengths and counts are set
 * on a record's fields before the builder writes it.
 */
#include "schedule/todays_scans.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "appointment_file/dated_section.h"
#include "appointment_file_builder.h"
#include "support/case_name.h"
#include "support/day_list_text.h"
#include "support/memory_console.h"
#include "support/memory_source.h"
#include "support/rules.h"
#include "support/with.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DateBytes;
using builder::DatedEntryFields;
using builder::DayRecordFields;
using builder::every_day_rule;
using builder::RecurringEntryFields;
using testing::weekday_only;
using testing::with;
using namespace std::chrono;

const Today tuesday = make_today(2026y / December / 22);
// The same day as tuesday in a record's form, the year counted from 1900: 2026 - 1900 = 126. The
// two must change together, or the records made by today() would be skipped as another day's.
constexpr DateBytes today_bytes{126, 12, 22};
// The byte after the end marker's day byte: the recurring section's first.
constexpr char after_marker = '\x77';

// Odd lengths and counts in these tests are not damage, so a report fails the test with the
// fault's text. ADD_FAILURE does not stop the test, so the checks after the scan still run and
// show what else went wrong.
const DamageReport no_damage = [](const FileError& fault) { ADD_FAILURE() << fault.what(); };

using testing::describe;

struct DatedCase {
  const char* name;
  // Written in this order, directly before the end marker.
  std::vector<DayRecordFields> records;
  // The whole console output, with a newline before each note rather than after it: notes "first"
  // and "second" give "\nfirst\nsecond".
  std::string notes;
  // The list as describe() gives it, in the order appended. Minutes are not padded, so an entry at
  // ten o'clock reads "10:0 A".
  std::vector<std::string> entries;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
  // raw bytes.
  friend void PrintTo(const DatedCase& c, std::ostream* os) { *os << c.name; }
};

class ScanDatedSection : public ::testing::TestWithParam<DatedCase> {};

TEST_P(ScanDatedSection, PrintsTodaysNotesAppendsTodaysEntriesStopsAfterTheMarker) {
  AppointmentFileBuilder file;
  for (const DayRecordFields& record : GetParam().records) file.day(record);
  file.end_marker().raw(std::string(1, after_marker));
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  testing::MemoryConsole console;
  DayList list;

  scan_dated_section(reader, tuesday, list, console, no_damage);

  EXPECT_EQ(console.output(), GetParam().notes);
  EXPECT_EQ(describe(list), GetParam().entries);
  // Exactly one byte is left, so the scan has read the whole end marker and nothing past it. This
  // has to be checked before the next line, because u8() moves the reader on.
  EXPECT_EQ(reader.offset(), file.size() - 1);
  EXPECT_EQ(reader.u8(), static_cast<std::uint8_t>(after_marker));
}

// A note of nullopt leaves the note out and prints nothing, while "" is a note without characters
// and still prints its newline.
DayRecordFields today(std::optional<std::string> note, std::vector<DatedEntryFields> entries) {
  return DayRecordFields{.date = today_bytes,
                         .note = std::move(note),
                         .entries = std::move(entries)};
}

// The note and the entry are there to be missed: if the scan took this record for today's, "not
// today" would show in the output and "1:0 no" in the list.
DayRecordFields other_day(DateBytes date) {
  return DayRecordFields{.date = date, .note = "not today", .entries = {{.hour = 1, .text = "no"}}};
}

// A record for today that, when the position is right, shows it.
const DayRecordFields witness = today(std::nullopt, {{.hour = 23, .minute = 59, .text = "next"}});

// The flags decide which optional bytes an entry carries, so a wrong size for one combination
// would shift the reading of the entries after it. Distinct hours and texts show where that began.
std::vector<DatedEntryFields> every_flag_combination() {
  std::vector<DatedEntryFields> entries;
  int hour = 0;
  // The eight subsets of the bits 0x01, 0x10 and 0x80. The texts give the flags in decimal, so
  // 0x91, the last, is listed as "7:7 flags 145".
  for (const int flags : {0x00, 0x01, 0x10, 0x80, 0x11, 0x81, 0x90, 0x91}) {
    entries.push_back({.flags = static_cast<std::uint8_t>(flags),
                       .hour = static_cast<std::int8_t>(hour++),
                       .minute = 7,
                       .text = "flags " + std::to_string(flags)});
  }
  // Other bits change nothing.
  entries.push_back({.flags = 0x6E, .hour = 20, .minute = 8, .text = "flags 6E"});
  return entries;
}

// Where with() alters a record, the builder writes the altered field, so a length or count can
// contradict the entries present. The witness record after it then tells whether the scan still
// found the next record: "23:59 next" is missing or garbled if the position was wrong. Entries are
// expected in file order, as in 10:0, 9:0, 8:0, because the scan does not sort.
INSTANTIATE_TEST_SUITE_P(
    Records, ScanDatedSection,
    ::testing::Values(
        DatedCase{"NothingBeforeTheMarker", {}, "", {}},
        DatedCase{"OtherDaysSkippedUnread",
                  {other_day({126, 12, 21}), other_day({126, 12, 23}), other_day({125, 12, 22}),
                   other_day({127, 12, 22}), other_day({126, 11, 22}), other_day({0, 0, 22})},
                  "",
                  {}},
        DatedCase{"TodayAmongOthers",
                  {other_day({126, 12, 21}),
                   today("Review", {{.hour = 9, .minute = 30, .text = "Meeting"}}),
                   other_day({126, 12, 23})},
                  "\nReview",
                  {"9:30 Meeting"}},
        DatedCase{"TwoRecordsForTodayInFileOrder",
                  {today("first", {{.hour = 10, .text = "A"}}), other_day({126, 1, 1}),
                   today("second", {{.hour = 9, .text = "B"}, {.hour = 8, .text = "C"}})},
                  "\nfirst\nsecond",
                  {"10:0 A", "9:0 B", "8:0 C"}},
        DatedCase{"NotelessFirstRecordReadsEntriesRightAfterTheDayBlock",
                  {today(std::nullopt, {{.hour = 7, .text = "one"}, {.hour = 6, .text = "two"}})},
                  "",
                  {"7:0 one", "6:0 two"}},
        DatedCase{"NoteWithEmptyTextPrintsAnEmptyLine",
                  {today("", {{.hour = 7, .text = "x"}})},
                  "\n",
                  {"7:0 x"}},
        DatedCase{"LongNotePrintedWhole",
                  {today(std::string(120, 'n'), {{.hour = 7, .text = "x"}})},
                  "\n" + std::string(120, 'n'),
                  {"7:0 x"}},
        DatedCase{"NoteWithoutNulPrintedToTheEndOfItsField",
                  {with(today("abc", {{.hour = 7, .text = "x"}}),
                        [](DayRecordFields& r) { r.note_terminated = false; }),
                   witness},
                  "\nabc",
                  {"7:0 x", "23:59 next"}},
        DatedCase{"NoteAfterNulIsNotPrinted",
                  {today(std::string("shown\0hidden", 12), {{.hour = 7, .text = "x"}})},
                  "\nshown",
                  {"7:0 x"}},
        // A note-less record counts a note of length 0, never an earlier
        // record's: with the earlier note's length its remainder would be 0.
        DatedCase{"NotelessRecordAfterOneWithANote",
                  {today("hello", {}), today(std::nullopt, {{.hour = 5, .text = "ab"}})},
                  "\nhello",
                  {"5:0 ab"}},
        DatedCase{"EmptyTextsNotAppended",
                  {today(std::nullopt,
                         {{.hour = 10, .text = ""}, {.hour = 11, .text = "x"}, {.hour = 12}})},
                  "",
                  {"11:0 x"}},
        DatedCase{"TextsCutTo39",
                  {today(std::nullopt, {{.hour = 10, .text = std::string(45, 't')}}), witness},
                  "",
                  {"10:0 " + std::string(39, 't'), "23:59 next"}},
        DatedCase{"EveryCombinationOfOptionalBytes",
                  {today(std::nullopt, every_flag_combination()), witness},
                  "",
                  {"0:7 flags 0", "1:7 flags 1", "2:7 flags 16", "3:7 flags 128", "4:7 flags 17",
                   "5:7 flags 129", "6:7 flags 144", "7:7 flags 145", "20:8 flags 6E",
                   "23:59 next"}},
        DatedCase{"EntryBlockOfTwoReadsNoCount",
                  {with(today("n", {{.hour = 1, .text = "hidden"}}),
                        [](DayRecordFields& r) { r.entry_block_length = 2; }),
                   witness},
                  "\nn",
                  {"23:59 next"}},
        DatedCase{"RemainderZeroReadsNoEntryBlock",
                  {with(today("n", {}),
                        [](DayRecordFields& r) {
                          // The block is left out and padding put in its place, so the bytes after
                          // the note are not an entry block's length and count.
                          r.entry_block = false;
                          r.padding = 4;  // exactly four bytes after the note's NUL
                        }),
                   witness},
                  "\nn",
                  {"23:59 next"}},
        DatedCase{"CountOfZero",
                  {with(today(std::nullopt, {{.hour = 1, .text = "hidden"}}),
                        [](DayRecordFields& r) { r.entry_count = 0; }),
                   witness},
                  "",
                  {"23:59 next"}},
        DatedCase{"NegativeCount",
                  {with(today(std::nullopt, {{.hour = 1, .text = "hidden"}}),
                        [](DayRecordFields& r) { r.entry_count = -1; }),
                   witness},
                  "",
                  {"23:59 next"}},
        // Lengths that disagree with the entries: the next record is still
        // found at the record's start plus R.
        DatedCase{"CountBelowTheEntriesPresent",
                  {with(today(std::nullopt, {{.hour = 1, .text = "a"}, {.hour = 2, .text = "b"}}),
                        [](DayRecordFields& r) { r.entry_count = 1; }),
                   witness},
                  "",
                  {"1:0 a", "23:59 next"}},
        DatedCase{"EntryBlockLengthOfOne",
                  {with(today("n", {{.hour = 1, .text = "a"}}),
                        [](DayRecordFields& r) { r.entry_block_length = 1; }),
                   witness},
                  "\nn",
                  {"23:59 next"}},
        DatedCase{"BytesAfterTheEntriesSkipped",
                  {with(today("n", {{.hour = 1, .text = "a"}}),
                        [](DayRecordFields& r) { r.padding = 300; }),
                   witness},
                  "\nn",
                  {"1:0 a", "23:59 next"}},
        // The four bytes after the note's NUL hold E = 4 and N = 1: read as
        // an entry block, its entry would run past R.
        DatedCase{"RemainderZeroLeavesFourBytesUnread",
                  {with(today("n", {}), [](DayRecordFields& r) { r.entry_count = 1; }), witness},
                  "\nn",
                  {"23:59 next"}},
        // R = 65536 + 2 + 17: four bytes after the note's NUL in 16 bits, so
        // the entry block that does follow is not read.
        DatedCase{"RemainderIsReckonedIn16Bits",
                  {with(today("n", {{.hour = 1, .text = "hidden"}}),
                        [](DayRecordFields& r) {
                          // day(r) builds this record alone, before its padding is set, to learn
                          // its size; the padding then brings it to 65555 bytes. Less the 17 and
                          // the 2 bytes of the note, "n" and its NUL, that leaves 65536, which is
                          // 0 in 16 bits.
                          r.padding = 65536 + 2 + 17 - AppointmentFileBuilder().day(r).size();
                        }),
                   witness},
                  "\nn",
                  {"23:59 next"}}),
    testing::CaseName{});

// A year and month in the marker do not turn it into a day record. The table holds the reverse,
// other_day({0, 0, 22}), where a zero year and month with a day of 22 do not end the scan.
TEST(ScanDatedSection, EndMarkerWithADateStillEndsTheScan) {
  AppointmentFileBuilder file;
  file.end_marker(126, 12).raw("\x77");
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  testing::MemoryConsole console;
  DayList list;
  scan_dated_section(reader, tuesday, list, console, no_damage);
  // The marker is all that comes before the 0x77 byte, so 9 is its full length.
  EXPECT_EQ(reader.offset(), 9U);
}

TEST(ScanDatedSection, LargeRecordsForOtherDaysAreSkippedWithoutReading) {
  AppointmentFileBuilder file;
  for (int day = 1; day <= 20; ++day) {
    // Days 1 to 20 of November, so none is today's. Each padding is more than 16 bits can count:
    // the skip has to go by the record's full length, although the remainder is reckoned in 16
    // bits.
    file.day(
        {.date = {126, 11, static_cast<std::uint8_t>(day)}, .note = "pad", .padding = 1'000'000});
  }
  // Comes after about 20 MB of other records, so it is found only if each skip landed exactly on
  // the next record's start.
  file.day(today(std::nullopt, {{.hour = 8, .text = "found"}})).end_marker();
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  testing::MemoryConsole console;
  DayList list;
  scan_dated_section(reader, tuesday, list, console, no_damage);
  EXPECT_EQ(describe(list), std::vector<std::string>{"8:0 found"});
  // The limit is less than a single record's padding, so reading through even one of the twenty
  // would fail here.
  EXPECT_LT(source.bytes_read(), 1'000'000U);
}

// Builds a file with nothing but a recurring section, scans it for the same Tuesday as the dated
// tests and returns the list as text. A count, when given, is handed to the builder beside the
// entries, so a test can choose it apart from how many there are.
std::vector<std::string> scan(const std::vector<RecurringEntryFields>& entries,
                              std::optional<std::int16_t> count = std::nullopt) {
  AppointmentFileBuilder file;
  file.recurring(entries, count);
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  DayList list;
  scan_recurring_section(reader, make_today(2026y / December / 22), list);
  return testing::describe(list);
}

// Two of the four entries are listed: the second fails its rule and the third has no text. Both
// must still be read to their end, or the fourth would not be found. The last text is cut from 50
// characters to 39, and 9:1 stays ahead of 6:4 because the scan keeps file order.
TEST(ScanRecurringSection, AppendsMatchingEntriesInFileOrder) {
  const RecurringRule never = weekday_only(0x00, 6);
  EXPECT_EQ(
      scan({{.hour = 9, .minute = 1, .rule = every_day_rule(), .text = "first"},
            {.hour = 8, .minute = 2, .rule = never, .text = "not today"},
            {.hour = 7, .minute = 3, .rule = every_day_rule(), .text = ""},
            {.hour = 6, .minute = 4, .rule = every_day_rule(), .text = std::string(50, 'z')}}),
      (std::vector<std::string>{"9:1 first", "6:4 " + std::string(39, 'z')}));
}

TEST(ScanRecurringSection, CountOfZeroOrBelowReadsNothingAfterIt) {
  // The file ends right after the count: reading on would be damage.
  EXPECT_TRUE(scan({}, 0).empty());
  // The count is a signed 16-bit number. Taken as unsigned, -5 would be 65531 entries, and the
  // scan would run past the end of the file.
  EXPECT_TRUE(scan({}, -5).empty());
}

}  // namespace
}  // namespace doket
