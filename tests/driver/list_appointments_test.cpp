// The whole run on a file in memory: header, date, both scans, listing, and
// what a damaged file leaves on the screen.
#include "driver/list_appointments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "support/case_name.h"
#include "support/memory_console.h"
#include "support/memory_source.h"
#include "support/with.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DateBytes;
using builder::DayRecordFields;
using builder::every_day_rule;
using builder::RecurringEntryFields;
using testing::with;
using namespace std::chrono;

// Year, month and day as a file stores them, the year counted from 1900, so 126 is 2026. The same
// day is passed to list_appointments as 2026y / December / 22 and spelled out in today_line; the
// three must be changed together, or the records meant for today no longer match the run's date.
constexpr DateBytes today_bytes{126, 12, 22};
// Comparisons wrap this in std::string before adding to it, since a string_view on the left of +
// does not join with a literal.
constexpr std::string_view today_line = "\n\nToday is Tuesday 12/22/126";
constexpr std::string_view damaged_message =
    "\n DAMAGED APPOINTMENT FILE - SOME APPOINTMENTS MAY BE MISSING";

// What one run leaves behind. Tests compare all three members because they can differ
// independently: a run can print a partial listing, report a fault and return false at once.
struct Listing {
  std::string output;
  std::vector<std::string> diagnostics;  // what() of each fault, in order
  bool whole = false;                    // what list_appointments returned
};

// Runs list_appointments once over bytes held in memory, with a new source, reader and console, so
// no position or output carries over between calls. Passing Seeking::refused makes the source
// behave as a pipe does, where the reader cannot jump over a record.
Listing list(const std::string& bytes, testing::Seeking seeking = testing::Seeking::allowed) {
  testing::MemorySource source(bytes, seeking);
  ByteReader reader(source);
  testing::MemoryConsole console;
  Listing result;
  // Both callbacks append to the same vector, so a fault and a full day list are kept in the order
  // they were reported. The text is copied into a std::string because the pointer from what() need
  // not outlive the fault.
  result.whole = list_appointments(
      reader, 2026y / December / 22, console,
      {.fault = [&](const FileError& fault) { result.diagnostics.emplace_back(fault.what()); },
       .day_list_full =
           [&](const DayListFull& full) { result.diagnostics.push_back(full.message()); }});
  result.output = console.output();
  return result;
}

// The entries are out of order in both sections: 14:00 then 10:00 dated, 10:00 then 09:15
// recurring. The two at 10:00 tell whether a tie keeps the dated one first, and 14:00 shows that
// afternoon hours are printed on a twelve-hour clock with a "p", as 02:00p.
TEST(ListAppointments, DatedBeforeRecurringAtTheSameTimeSortedByTime) {
  const auto file = AppointmentFileBuilder::file(
      {{.date = today_bytes,
        .note = "Bring the slides",
        .entries = {{.hour = 14, .text = "Review"}, {.hour = 10, .text = "Dated at ten"}}}},
      {{.hour = 10, .rule = every_day_rule(), .text = "Recurring at ten"},
       {.hour = 9, .minute = 15, .rule = every_day_rule(), .text = "Stand-up"}});
  const Listing result = list(file.bytes());
  // The note comes straight after the date line. The newline that follows it opens the listing,
  // each entry ends its own line, and two more newlines close the output.
  EXPECT_EQ(result.output, std::string(today_line) +
                               "\nBring the slides"
                               "\n09:15\tStand-up\n10:00\tDated at ten\n10:00\tRecurring at ten\n"
                               "02:00p\tReview\n\n\n");
  EXPECT_TRUE(result.whole);
}

TEST(ListAppointments, EmptyFilePrintsTheDateAndNothingElse) {
  // With no note and no entry, three newlines still follow the date: the one that opens the
  // listing and the two that close it.
  const Listing result = list(AppointmentFileBuilder::file({}).bytes());
  EXPECT_EQ(result.output, std::string(today_line) + "\n\n\n");
  EXPECT_TRUE(result.whole);
}

TEST(ListAppointments, RejectedHeaderPrintsOnlyTheMessage) {
  AppointmentFileBuilder file;
  file.header({.signature_field = "calendar 3/87"}).end_marker().recurring({});
  const Listing result = list(file.bytes());
  // The date line is missing from the expected output, so the header has to be checked before
  // anything else is printed.
  EXPECT_EQ(result.output, "\n NOT A PROPER APPOINTMENT FILE");
  EXPECT_FALSE(result.whole);
}

// The record for today is last, behind 21 records for December 1 to 21 with 100,000 bytes of
// padding each. About 2.1 million bytes must be passed over, by seeking in one run and without it
// in the other, and both must reach the same entry. The "x" notes belong to other days and must
// not show.
TEST(ListAppointments, ReadsThePipeLikeTheFile) {
  std::vector<DayRecordFields> days;
  for (int day = 1; day <= 21; ++day) {
    days.push_back(
        {.date = {126, 12, static_cast<std::uint8_t>(day)}, .note = "x", .padding = 100'000});
  }
  days.push_back({.date = today_bytes, .entries = {{.hour = 8, .text = "found"}}});
  const std::string bytes = AppointmentFileBuilder::file(days).bytes();
  const Listing from_file = list(bytes, testing::Seeking::allowed);
  EXPECT_EQ(from_file.output, std::string(today_line) + "\n08:00\tfound\n\n\n");
  const Listing from_pipe = list(bytes, testing::Seeking::refused);
  EXPECT_EQ(from_pipe.output, from_file.output);
  EXPECT_TRUE(from_pipe.whole);
}

// The damage table. Every file holds, around the record under test, a
// record for today before it (note "seen", 08:00 "before") and, after it, a
// record for today (10:00 "after"), the end marker and a recurring entry
// for every day (12:00 "recurring"); what of them shows tells how far the
// run got.
AppointmentFileBuilder before_damage() {
  // Only the header and the first record are built here, with no end marker, so a case can append
  // the record under test, a marker or nothing at all.
  AppointmentFileBuilder file;
  file.header().day(
      {.date = today_bytes, .note = "seen", .entries = {{.hour = 8, .text = "before"}}});
  return file;
}
// Measured from the builder rather than written as a number, so the expected offsets follow any
// change to the header or the first record. It is initialized at run time, in order of
// declaration, so it must stay above record_name, which reads it.
const std::uint64_t damage_at = before_damage().size();  // where the record under test starts

// Puts the given bytes between sound records without checking them. A case whose length field is
// wrong therefore still has "after", the marker and "recurring" behind it, and their presence in
// the output shows whether the scan carried on.
std::string around(const std::string& record) {
  AppointmentFileBuilder file = before_damage();
  file.raw(record)
      .day({.date = today_bytes, .entries = {{.hour = 10, .text = "after"}}})
      .end_marker()
      .recurring({{.hour = 12, .rule = every_day_rule(), .text = "recurring"}});
  return file.bytes();
}

// The builder gets no header here, so the result starts at the record's own length field and can
// be spliced into a file by around.
std::string record_bytes(const DayRecordFields& record) {
  AppointmentFileBuilder file;
  file.day(record);
  return file.bytes();
}

// The offsets in the table come from this record's layout: the record length R at 0 (four bytes),
// the day block length at 4 (two), the date at 6 (three), four more bytes at 9, the entry block
// length at 13 (two), the entry count at 15 (two) and the entry at 17. The entry takes three bytes
// for flags, hour and minute and five for "kept" with its NUL, so the record ends at 25. A note
// would sit at 13 and push the rest back.
DayRecordFields todays_record() {
  return {.date = today_bytes, .entries = {{.hour = 9, .text = "kept"}}};
}

// The offset counts from the start of the record under test; the result is the position in the
// whole file, as the diagnostics print it.
std::string at(std::uint64_t offset) { return std::to_string(damage_at + offset); }
// Names the record only when it is dated today. Cases with a record for another day spell out
// 2026-01-01 themselves.
const std::string record_name = "the record for 2026-12-22 at byte " + std::to_string(damage_at);

struct DamageCase {
  const char* name;
  std::string bytes;
  std::string notes_and_listing;  // after "\nseen"
  // Empty means the file is sound. The test derives from this alone whether to expect the damage
  // message and a false return.
  std::vector<std::string> diagnostics;
  // GoogleTest finds this by argument-dependent lookup and prints the name for a parameter,
  // instead of dumping the file's bytes.
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

// Each case is run with and without seeking against one set of expectations, so the listing, the
// diagnostics and even the byte offsets in them must not depend on how the reader moves through
// the file.
TEST_P(DamagedFile, ListsWhatCouldBeReadAndSaysWhatWentWrong) {
  const DamageCase& c = GetParam();
  const bool damaged = !c.diagnostics.empty();
  for (const auto seeking : {testing::Seeking::allowed, testing::Seeking::refused}) {
    const Listing result = list(c.bytes, seeking);
    // The damage message comes after whatever could be listed and before the two closing newlines.
    // The note "seen" is expected in every case, since its record lies ahead of the damage.
    EXPECT_EQ(result.output, std::string(today_line) + "\nseen" + c.notes_and_listing +
                                 (damaged ? std::string(damaged_message) : "") + "\n\n");
    EXPECT_EQ(result.diagnostics, c.diagnostics);
    EXPECT_EQ(result.whole, !damaged);
  }
}

// Ends the file early by leaving out its last bytes. The drop must not exceed the file's size: the
// subtraction would wrap and substr would then return the whole file.
std::string cut(const AppointmentFileBuilder& file, std::size_t drop) {
  const std::string bytes = file.bytes();
  return bytes.substr(0, bytes.size() - drop);
}

// The whole listing when everything around the record was read.
std::string all_of(const std::string& notes, const std::string& kept) {
  // The kept line goes between 08:00 and 10:00 because the listing is sorted by time and the
  // record under test holds its entries at 09:00. Each note passed in brings its own leading
  // newline.
  return notes + "\n08:00\tbefore\n" + kept + "10:00\tafter\n12:00\trecurring\n";
}
// What remains when the scan stops at the damage: neither the later record for today nor the
// recurring entry is reached.
const std::string only_before = "\n08:00\tbefore\n";

// The note takes 12 bytes with its NUL after the 13 fixed ones, so the record is 25 bytes plus the
// padding, 28 at the most. The diagnostics are empty, so the run must also return true.
DamageCase note_only(const char* name, std::uint64_t padding) {
  return {
      name,
      around(record_bytes(
          {.date = today_bytes, .note = "only a note", .entry_block = false, .padding = padding})),
      all_of("\nonly a note", ""),
      {}};
}

// A record for today whose last text has no NUL before R.
std::string text_without_nul() {
  // The second entry starts at 25, where the first ends. Its three fixed bytes and "a long text"
  // with a NUL take 15, so the record ends at 40, the offset the diagnostic names.
  std::string record = record_bytes(with(todays_record(), [](DayRecordFields& r) {
    r.entries.push_back({.hour = 9, .minute = 30, .text = "a long text"});
  }));
  // Overwrites the NUL and leaves the length as it was, so a search for the text's end reaches the
  // end of the record without finding one.
  record.back() = 'x';
  return record;
}

// A record for today of 12 bytes: too short for the four bytes after the
// date.
const std::string twelve_byte_record("\x0C\x00\x00\x00\x09\x00\x7E\x0C\x16\x5A\x5A\x5A", 12);

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFile,
    ::testing::Values(
        // A note and nothing after it but zero to three bytes: the record
        // has no room for an entry block, and nothing is damaged.
        note_only("NoteOnlyRecordWithNoPadding", 0), note_only("NoteOnlyRecordWithOnePadding", 1),
        note_only("NoteOnlyRecordWithTwoPadding", 2),
        note_only("NoteOnlyRecordWithThreePadding", 3),
        DamageCase{"NoNoteAndNoEntryBlock",
                   around(
                       record_bytes(with(todays_record(), [](auto& r) { r.entry_block = false; }))),
                   all_of("", ""),
                   {}},

        // Faults inside today's record with a sound R: the rest of the record
        // is lost, nothing else.
        DamageCase{"CountPastTheEntries",
                   around(record_bytes(with(todays_record(), [](auto& r) { r.entry_count = 2; }))),
                   all_of("", "09:00\tkept\n"),
                   {"damaged at byte " + at(25) + ": entry 2 of " + record_name +
                    " runs past the end of its record"}},
        DamageCase{"TextPastTheRecord",
                   around(text_without_nul()),
                   all_of("", "09:00\tkept\n"),
                   {"damaged at byte " + at(40) + ": entry 2 of " + record_name +
                    " runs past the end of its record"}},
        DamageCase{"NotePastTheRecord",
                   around(record_bytes(with(todays_record(),
                                            [](auto& r) {
                                              r.note = "a note";
                                              // The note with its NUL takes 7 bytes, so 16 would
                                              // be right. With 116 the day block, which starts at
                                              // 4, would end at 120, while the record is only 32
                                              // bytes long.
                                              r.day_block_length = 9 + 7 + 100;
                                            }))),
                   all_of("", ""),
                   {"damaged at byte " + at(13) + ": the day note of " + record_name +
                    " runs past the end of its record"}},
        DamageCase{"DayBlockBelowNine",
                   around(record_bytes(with(todays_record(),
                                            [](auto& r) { r.day_block_length = 8; }))),
                   all_of("", ""),
                   {"damaged at byte " + at(4) + ": the day block length of " + record_name +
                    " is 8, below 9"}},
        DamageCase{"RecordShorterThanItsFixedFields",
                   around(twelve_byte_record),
                   all_of("", ""),
                   {"damaged at byte " + at(9) + ": the bytes after the date of " + record_name +
                    " run past the end of its record"}},

        // A length that cannot be trusted stops the scan where it stands.
        DamageCase{"TodayLengthBelowNine",
                   around(
                       record_bytes(with(todays_record(), [](auto& r) { r.record_length = 8; }))),
                   only_before,
                   {"damaged at byte " + at(0) + ": the record length of " + record_name +
                    " is 8, below 9"}},
        DamageCase{"TodayLengthNegative",
                   around(
                       record_bytes(with(todays_record(), [](auto& r) { r.record_length = -1; }))),
                   only_before,
                   {"damaged at byte " + at(0) + ": the record length of " + record_name +
                    " is -1, below 9"}},
        DamageCase{"TodayLengthPastTheEnd",
                   around(record_bytes(with(todays_record(),
                                            [](auto& r) { r.record_length = 0x7FFFFFFF; }))),
                   "\n08:00\tbefore\n09:00\tkept\n",
                   {"damaged at byte " + at(25 + 26 + 9 + 32) + ": the record length of " +
                    record_name + " is cut off by the end of the file"}},
        DamageCase{"OtherDayLengthBelowNine",
                   around(record_bytes({.date = {126, 1, 1}, .record_length = 8})),
                   only_before,
                   {"damaged at byte " + at(0) +
                    ": the record length of the record for "
                    "2026-01-01 at byte " +
                    at(0) + " is 8, below 9"}},
        DamageCase{"OtherDayLengthPastTheEnd",
                   around(record_bytes({.date = {126, 1, 1}, .record_length = 0x7FFFFFFF})),
                   only_before,
                   {"damaged at byte " + at(17 + 26 + 9 + 32) +
                    ": the record length of the "
                    "record for 2026-01-01 at byte " +
                    at(0) + " is cut off by the end of the file"}},

        // The file ends early.
        DamageCase{"EndsBeforeTheEndMarker",
                   before_damage().bytes(),
                   only_before,
                   {"damaged at byte " + at(0) + ": the day record at byte " + at(0) +
                    " is cut off by the end of the file"}},
        DamageCase{"EndsInsideARecordForAnotherDay",
                   cut(before_damage().day({.date = {126, 1, 1}, .note = "other"}), 3),
                   only_before,
                   {"damaged at byte " + at(20) +
                    ": the record length of the record for "
                    "2026-01-01 at byte " +
                    at(0) + " is cut off by the end of the file"}},
        DamageCase{"EndsInsideTheMarker",
                   cut(before_damage().end_marker(), 1),
                   only_before,
                   {"damaged at byte " + at(8) + ": the day record at byte " + at(0) +
                    " is cut off by the end of the file"}},
        DamageCase{"EndsInsideTodaysRecord",
                   cut(before_damage().day(todays_record()), 1),
                   only_before,
                   {"damaged at byte " + at(24) + ": entry 1 of " + record_name +
                    " is cut off by the end of the file"}},
        // Today's record, R = 30, cut two bytes into the four after its date.
        DamageCase{"EndsInsideTheBytesAfterTheDate",
                   before_damage().bytes() +
                       std::string("\x1E\x00\x00\x00\x09\x00\x7E\x0C\x16\x5A\x5A", 11),
                   only_before,
                   {"damaged at byte " + at(11) + ": the bytes after the date of " + record_name +
                    " are cut off by the end of the file"}},
        DamageCase{"EndsBeforeTheRecurringCount",
                   cut(before_damage().end_marker().recurring({}), 1),
                   only_before,
                   {"damaged at byte " + at(13) +
                    ": the recurring section's entry count (the "
                    "section starts at byte " +
                    at(9) + ") is cut off by the end of the file"}},
        DamageCase{"RecurringSectionShortOfItsCount",
                   before_damage()
                       .end_marker()
                       .recurring({{.hour = 8, .rule = every_day_rule(), .text = ""}}, 3)
                       .bytes(),
                   only_before,
                   {"damaged at byte " + at(9 + 5 + 18) +
                    ": recurring entry 2 of 3 (the section "
                    "starts at byte " +
                    at(9) + ") is cut off by the end of the file"}},
        DamageCase{"EndsInsideARecurringText",
                   cut(before_damage().end_marker().recurring(
                           {{.hour = 9, .rule = every_day_rule(), .text = "lost"}}),
                       1),
                   only_before,
                   {"damaged at byte " + at(9 + 5 + 17 + 4) +
                    ": recurring entry 1 of 1 (the "
                    "section starts at byte " +
                    at(9) + ") is cut off by the end of the file"}},
        // So far below zero that the record's start plus R, reckoned
        // unsigned, would wrap to beyond the end of the file.
        DamageCase{"TodayLengthFarBelowZero",
                   around(record_bytes(with(todays_record(),
                                            [](auto& r) {
                                              r.record_length =
                                                  std::numeric_limits<std::int32_t>::min();
                                            }))),
                   only_before,
                   {"damaged at byte " + at(0) + ": the record length of " + record_name +
                    " is -2147483648, below 9"}},
        // Fifteen bytes: room for E (5) but not for the count it announces.
        DamageCase{"EntryBlockLengthWithNoRoomForTheCount",
                   around(std::string("\x0F\x00\x00\x00\x09\x00\x7E\x0C\x16"
                                      "\x5A\x5A\x5A\x5A\x05\x00",
                                      15)),
                   all_of("", ""),
                   {"damaged at byte " + at(15) + ": the entry count of " + record_name +
                    " runs past the end of its record"}}),
    testing::CaseName{});

// A page break as the memory console shows it.
constexpr std::string_view page_break =
    "\n More Appointments Press Return to Continue<key><clear>\n\n\n\n";

// Where two long outputs part, with what follows in each, for a failure
// message that a million lines would drown.
std::string where_they_part(const std::string& actual, const std::string& expected) {
  // The form of std::mismatch with both ends stops at the shorter string, so outputs of different
  // length are compared without reading past either one.
  const auto [at, unused] =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto offset = static_cast<std::size_t>(at - actual.begin());
  // Starts up to 40 bytes before the difference: offset 100 shows bytes 60 to 179, offset 25
  // starts at 0. The start is never beyond the offset, which lies within both strings or at the
  // end of the shorter, so neither substr can throw.
  const std::size_t from = offset < 40 ? 0 : offset - 40;
  return "they part at byte " + std::to_string(offset) + "\n  actual: ..." +
         actual.substr(from, 120) + "\nexpected: ..." + expected.substr(from, 120);
}

// A file that names 2^20 + 5 appointments for today, then a note and more
// appointments: the first 2^20 in file order are listed, sorted and stable;
// those past the bound are left out, early as their times are; the note
// after them still shows, the scan reads to the end of the file, and the
// listing ends as for a damaged file.
TEST(DayListBound, ListsTheFirstEntriesInFileOrderThenSaysTheFileIsDamaged) {
  using namespace std::chrono;
  using builder::DatedEntryFields;
  constexpr builder::DateBytes today{126, 12, 22};
  constexpr std::size_t per_record = 32767;  // a record's entry count is 16-bit
  // Five more than the list holds: 1,048,576 + 5 = 1,048,581.
  constexpr std::size_t named = DayList::max_entries + 5;

  std::vector<builder::DayRecordFields> records;
  // This makes 33 records. The first 32 are full and hold 1,048,544 entries; the last holds 37, of
  // which 32 still fit and 5 do not, so the bound falls in the middle of a record.
  for (std::size_t first = 0; first < named; first += per_record) {
    builder::DayRecordFields record{.date = today};
    for (std::size_t i = first; i < std::min(named, first + per_record); ++i) {
      // Hours run from 0 to 11 over and over, so the file is far from sorted, and the number in
      // each text tells where the entry stood in it. The entries past the bound are at hour 0 and
      // would show up near the top of the listing if one were kept.
      record.entries.push_back(i < DayList::max_entries
                                   ? DatedEntryFields{.hour = static_cast<std::int8_t>(i % 12),
                                                      .text = "#" + std::to_string(i)}
                                   : DatedEntryFields{.hour = 0, .text = "past the bound"});
    }
    records.push_back(std::move(record));
  }
  records.push_back({.date = today,
                     .note = "after the bound",
                     .entries = {{.hour = 0, .text = "also past the bound"}}});
  const std::string bytes =
      builder::AppointmentFileBuilder::file(
          records, {{.hour = 0, .rule = builder::every_day_rule(), .text = "recurring, past it"}})
          .bytes();

  std::string expected = "\n\nToday is Tuesday 12/22/126\nafter the bound\n";
  std::size_t position = 0;
  // Builds the sorted listing without sorting: for each hour it steps through the numbers that
  // leave that remainder by 12. Hour 1 gives #1, #13, #25, which is file order, as a stable sort
  // must leave entries of equal time.
  for (std::size_t hour = 0; hour < 12; ++hour) {
    for (std::size_t i = hour; i < DayList::max_entries; i += 12) {
      // The break goes in before the 15th, 30th and each further 15th entry, so the first page
      // holds 14 entries and the later full ones 15.
      if (++position % 15 == 0) expected += page_break;
      expected +=
          (hour < 10 ? "0" : "") + std::to_string(hour) + ":00\t#" + std::to_string(i) + "\n";
    }
  }
  expected += "\n DAMAGED APPOINTMENT FILE - SOME APPOINTMENTS MAY BE MISSING\n\n";

  testing::MemorySource source(bytes);
  ByteReader reader(source);
  testing::MemoryConsole console;
  std::vector<std::string> diagnostics;
  std::vector<std::uint64_t> offsets;
  const bool whole = list_appointments(reader, 2026y / December / 22, console,
                                       {.fault =
                                            [&](const FileError& fault) {
                                              // A full day list is reported through its own
                                              // callback. The run returns false and prints the
                                              // damage message here as well, but no FileError may
                                              // be raised, since the bytes themselves are well
                                              // formed.
                                              ADD_FAILURE() << "a sound file is no damaged one: "
                                                            << fault.what();
                                            },
                                        .day_list_full =
                                            [&](const DayListFull& full) {
                                              diagnostics.push_back(full.message());
                                              offsets.push_back(full.offset);
                                            }});
  // Compared as a boolean so that a failure does not print both outputs in full; where_they_part
  // is called only when the comparison fails.
  EXPECT_TRUE(console.output() == expected) << where_they_part(console.output(), expected);
  EXPECT_FALSE(whole);
  // Seven appointments are left out, counting the later record's entry and the recurring one, yet
  // a single report is expected.
  EXPECT_EQ(diagnostics, std::vector<std::string>{"more than 1048576 appointments on 2026-12-22; "
                                                  "only the first 1048576 are kept"});
  // At the first entry left out: its flags, hour and minute, then its text.
  EXPECT_EQ(offsets, std::vector<std::uint64_t>{bytes.find("past the bound") - 3});
  // Reaching the last byte shows that the full list did not end the reading: the records and the
  // recurring section behind the bound were still gone through.
  EXPECT_EQ(reader.offset(), bytes.size());
}

}  // namespace
}  // namespace doket
