// The whole run on a file in memory: header, date, both scans, listing, and
// what a damaged file leaves on the screen.
#include "driver/list_appointments.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "support/memory_console.h"
#include "support/case_name.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DateBytes;
using builder::DayRecordSpec;
using builder::every_day_rule;
using builder::RecurringEntrySpec;
using namespace std::chrono;

// The year byte counts from 1900, so 126 is 2026. These bytes, the date that list() passes and the
// text of today_line name the same day and must change together.
constexpr DateBytes today_bytes{126, 12, 22};
constexpr std::string_view today_line = "\n\nToday is Tuesday 12/22/126";
constexpr std::string_view damaged_message =
    "\n DAMAGED APPOINTMENT FILE - SOME APPOINTMENTS MAY BE MISSING";

// What one run leaves behind: the whole console text and the status it returned.
struct Listing {
  std::string output;
  ExitStatus status;
};

// Runs the listing over bytes in memory with a fixed date, so results don't depend on the clock.
// Seeking::refused makes the source behave like a pipe, where skipped data has to be read.
Listing list(const std::string& bytes, testing::Seeking seeking = testing::Seeking::allowed) {
  testing::MemorySource source(bytes, seeking);
  ByteReader reader(source);
  testing::MemoryConsole console;
  const ExitStatus status =
      list_appointments(reader, 2026y / December / 22, console);
  return {console.output(), status};
}

// The file holds 14:00 before 10:00, and the recurring 10:00 before 09:15, so file order cannot
// pass for sorted order. At 10:00 the two sources tie and the dated entry must come first. The
// note goes above the entries, and hour 14 prints as 02:00p.
TEST(ListAppointments, DatedBeforeRecurringAtTheSameTimeSortedByTime) {
  const auto file = AppointmentFileBuilder::file(
      {{.date = today_bytes,
        .note = "Bring the slides",
        .entries = {{.hour = 14, .text = "Review"}, {.hour = 10, .text = "Dated at ten"}}}},
      {{.hour = 10, .rule = every_day_rule(), .text = "Recurring at ten"},
       {.hour = 9, .minute = 15, .rule = every_day_rule(), .text = "Stand-up"}});
  const Listing result = list(file.bytes());
  EXPECT_EQ(result.output, std::string(today_line) +
                               "\nBring the slides"
                               "\n09:15\tStand-up\n10:00\tDated at ten\n10:00\tRecurring at ten\n"
                               "02:00p\tReview\n\n\n");
  EXPECT_EQ(result.status, exit_ok);
}

// With neither note nor entry, the date line is followed directly by the three line feeds that
// also end a full listing.
TEST(ListAppointments, EmptyFilePrintsTheDateAndNothingElse) {
  const Listing result = list(AppointmentFileBuilder::file({}).bytes());
  EXPECT_EQ(result.output, std::string(today_line) + "\n\n\n");
  EXPECT_EQ(result.status, exit_ok);
}

// The signature differs from the accepted one in letter case alone, so the comparison must be
// exact. The expected output lacks even the date line, which means the header has to be checked
// before anything is printed.
TEST(ListAppointments, RejectedHeaderPrintsOnlyTheMessage) {
  AppointmentFileBuilder file;
  file.header({.signature_field = "calendar 3/87"}).end_marker().recurring({});
  const Listing result = list(file.bytes());
  EXPECT_EQ(result.output, "\n NOT A PROPER APPOINTMENT FILE");
  EXPECT_EQ(result.status, exit_bad_file);
}

TEST(ListAppointments, ReadsThePipeLikeTheFile) {
  std::vector<DayRecordSpec> days;
  for (int day = 1; day <= 21; ++day) {
    // Twenty-one records with 100,000 bytes of padding each put over 2 MB ahead of today's record.
    // A seekable source can jump over that, a pipe must read through it, and the note "x" of those
    // other days must not show.
    days.push_back({.date = {126, 12, static_cast<std::uint8_t>(day)}, .note = "x",
                    .padding = 100'000});
  }
  days.push_back({.date = today_bytes, .entries = {{.hour = 8, .text = "found"}}});
  const std::string bytes = AppointmentFileBuilder::file(days).bytes();
  const Listing from_file = list(bytes, testing::Seeking::allowed);
  EXPECT_EQ(from_file.output, std::string(today_line) + "\n08:00\tfound\n\n\n");
  const Listing from_pipe = list(bytes, testing::Seeking::refused);
  EXPECT_EQ(from_pipe.output, from_file.output);
  EXPECT_EQ(from_pipe.status, exit_ok);
}

// Every file below holds, before the damage, a record for today whose entry
// at 08:00 and note must still show.
AppointmentFileBuilder before_damage() {
  AppointmentFileBuilder file;
  // Neither end marker nor recurring section is added here, because each case appends its own
  // continuation. Taken as it is, this file already counts as damaged.
  file.header().day({.date = today_bytes, .note = "seen", .entries = {{.hour = 8, .text = "before"}}});
  return file;
}

// A second record for today, which the cases below cut or falsify. Its text must not reach the
// screen, since the expected output has no 09:00 line.
DayRecordSpec todays_record() {
  return {.date = today_bytes, .entries = {{.hour = 9, .text = "lost"}}};
}

// Takes the record by value, so a case changes its own copy and can set a length or count that
// disagrees with the contents.
DayRecordSpec with(DayRecordSpec record, auto change) {
  change(record);
  return record;
}

struct DamageCase {
  const char* name;
  std::string bytes;
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

// One expected output serves all the cases: whatever the damage, the entries gathered before it
// are still listed, then the message follows and the status reports a bad file. The same bytes
// read without seeking must give the same text, so a skip past the end has to be noticed on both
// paths.
TEST_P(DamagedFile, ListsWhatCameBeforeThenTheMessage) {
  const Listing result = list(GetParam().bytes);
  EXPECT_EQ(result.output, std::string(today_line) + "\nseen\n08:00\tbefore\n" +
                               std::string(damaged_message) + "\n\n");
  EXPECT_EQ(result.status, exit_bad_file);
  const Listing from_pipe = list(GetParam().bytes, testing::Seeking::refused);
  EXPECT_EQ(from_pipe.output, result.output);
}

// Drops the last bytes of a finished file. drop must not exceed the file's size: the unsigned
// subtraction would wrap, and substr would then return the file uncut.
std::string cut(const AppointmentFileBuilder& file, std::size_t drop) {
  const std::string bytes = file.bytes();
  return bytes.substr(0, bytes.size() - drop);
}

// The cases follow the order of the file: ends in or between day records, the end marker and the
// recurring section, then false lengths in another day's record, which is skipped, and in today's,
// which is parsed. RecurringSectionShortOfItsCount announces 3 entries but supplies 1, whose empty
// text keeps it out of the listing.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFile,
    ::testing::Values(
        DamageCase{"EndsBeforeTheEndMarker", before_damage().bytes()},
        DamageCase{"EndsInsideARecordForAnotherDay",
                   cut(before_damage().day({.date = {126, 1, 1}, .note = "other"}), 3)},
        DamageCase{"EndsInsideTheMarker", cut(before_damage().end_marker(), 1)},
        DamageCase{"EndsInsideTodaysRecord", cut(before_damage().day(todays_record()), 1)},
        DamageCase{"EndsBeforeTheRecurringCount", cut(before_damage().end_marker().recurring({}), 1)},
        DamageCase{"RecurringSectionShortOfItsCount",
                   before_damage()
                       .end_marker()
                       .recurring({{.hour = 8, .minute = 0, .rule = every_day_rule(), .text = ""}},
                                  3)
                       .bytes()},
        DamageCase{"EndsInsideARecurringText",
                   cut(before_damage().end_marker().recurring(
                           {{.hour = 9, .rule = every_day_rule(), .text = "lost"}}),
                       1)},
        DamageCase{"OtherDayLengthBelowNine",
                   before_damage().day({.date = {126, 1, 1}, .record_length = 8}).end_marker().bytes()},
        DamageCase{"OtherDayLengthNegative",
                   before_damage().day({.date = {126, 1, 1}, .record_length = -100}).end_marker().bytes()},
        DamageCase{"OtherDayLengthPastTheEnd",
                   before_damage()
                       .day({.date = {126, 1, 1}, .record_length = 0x7FFFFFFF})
                       .end_marker()
                       .recurring({})
                       .bytes()},
        DamageCase{"TodayDayBlockBelowNine",
                   before_damage()
                       .day(with(todays_record(), [](auto& r) { r.day_block_length = 8; }))
                       .end_marker()
                       .recurring({})
                       .bytes()},
        DamageCase{"TodayLengthNegative",
                   before_damage()
                       .day(with(todays_record(), [](auto& r) { r.record_length = -1; }))
                       .end_marker()
                       .recurring({})
                       .bytes()},
        DamageCase{"TodayLengthShorterThanItsFirstFields",
                   before_damage()
                       .day(with(todays_record(), [](auto& r) { r.record_length = 12; }))
                       .end_marker()
                       .recurring({})
                       .bytes()},
        DamageCase{"TodayNotePastTheRecord",
                   before_damage()
                       .day(with(todays_record(),
                                 [](auto& r) {
                                   r.note = "a note that is long";
                                   // The note alone has 19 characters, so a stated length of 20
                                   // cannot hold it together with the fields in front of it. The
                                   // end to respect is the record's, although the file goes on
                                   // after it.
                                   r.record_length = 20;
                                 }))
                       .end_marker()
                       .recurring({})
                       .bytes()},
        DamageCase{"TodayCountPastTheRecord",
                   before_damage()
                       .day(with(todays_record(),
                                 [](auto& r) {
                                   r.entries[0].text = "";  // read, not appended
                                   // One entry is present but two are counted. The reader has to
                                   // stop at the record's end and not take the end marker behind
                                   // it for the second entry.
                                   r.entry_count = 2;
                                 }))
                       .end_marker()
                       .recurring({})
                       .bytes()},
        DamageCase{"TodayEntryBlockWithoutRoom",
                   before_damage()
                       // No note and nothing after the day block: the
                       // remainder is not 0, and E would lie past R.
                       .day(with(todays_record(), [](auto& r) { r.entry_block = false; }))
                       .end_marker()
                       .recurring({})
                       .bytes()},
        DamageCase{"TodayTextPastTheRecord",
                   before_damage()
                       .day(with(todays_record(),
                                 [](auto& r) {
                                   r.entries[0].text = "a long text";
                                   // The sum is 24, too little for the 11 characters of the text
                                   // after the fields before it. As the file continues, running
                                   // out of input would not reveal this; the text must be measured
                                   // against the record.
                                   r.record_length = 13 + 4 + 3 + 4;
                                 }))
                       .end_marker()
                       .recurring({})
                       .bytes()},
        // So far below zero that the record's start plus R, reckoned
        // unsigned, would wrap to beyond the end of the file.
        DamageCase{"TodayLengthFarBelowZero",
                   before_damage()
                       .day(with(todays_record(),
                                 [](auto& r) {
                                   // The -1 of TodayLengthNegative, added unsigned, still lands
                                   // just before the record's start. This value, -2147483648,
                                   // reaches far below offset 0 in so short a file, which is what
                                   // makes the sum wrap to a huge one.
                                   r.record_length = std::numeric_limits<std::int32_t>::min();
                                 }))
                       .end_marker()
                       .recurring({})
                       .bytes()}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
