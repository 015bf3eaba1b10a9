// doket-export's library on files in memory: the calendar read back line by
// line (folding, escaping, code page 437), its UIDs, a calendar from every
// cut of a file, and the dates of the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "appointment_file_builder.h"
#include "export/agenda.h"
#include "export/export_options.h"
#include "export/ics_export.h"
#include "support/case_name.h"
#include "support/date_text.h"
#include "support/ics_reading.h"
#include "support/memory_console.h"
#include "support/memory_source.h"
#include "support/reports.h"
#include "support/rules.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::DayRecordFields;
using builder::every_day_rule;
using builder::RecurringEntryFields;
using testing::Component;
using testing::date_text;
using testing::monthly_on;
using testing::parse_calendar;
using testing::unescape_text;
using testing::weekday_only;
using testing::with;
using namespace std::chrono;

// What one run of export_ics left behind. accepted is its return value, ics the pieces it wrote
// joined in order, and faults and left_out keep the order of the report's calls, so faults.back()
// is the last fault told.
struct Exported {
  bool accepted = false;
  std::string ics;
  std::vector<std::string> faults;    // what() of each
  std::vector<std::string> left_out;  // each reason
};

// Runs export_ics over a file held in memory and collects everything it hands back. The time
// passed is the constant sys_seconds{} and not the clock, so two runs can be compared property by
// property, as the cut file test does. The defaults suit tests that look at neither the calendar's
// name nor the length of events.
Exported export_calendar(const std::string& file, DayRange range,
                         const std::string& name = "fixture", int event_minutes = 1) {
  // The source is declared before the reader built on it, so it is destroyed after it.
  testing::MemorySource source(file);
  ByteReader reader(source);
  Exported out;
  // The callbacks capture out by reference and fill it while export_ics runs. A full day list goes
  // into the same vector as the file errors, so a test that expects no faults rules out both.
  const FileReport report{
      .fault = [&](const FileError& fault) { out.faults.emplace_back(fault.what()); },
      .day_list_full = [&](const DayListFull& full) { out.faults.push_back(full.message()); },
      .left_out =
          [&](const LeftOut& item) { out.left_out.push_back(testing::left_out_reason(item)); }};
  // The last argument takes the calendar in pieces and appends each one. Bytes written before a
  // failure would therefore still show in ics, which is how the cut file test can check that a
  // refused file writes none.
  out.accepted = export_ics(reader, {name, sys_seconds{}, range, std::nullopt, event_minutes},
                            report, [&](std::string_view bytes) { out.ics += bytes; });
  return out;
}

// Joins whole copies, so times counts copies and not bytes: 40 copies of a comma, a semicolon and
// a backslash are 120 bytes. Zero copies give an empty string.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// ---------------------------------------------------------------------------
// Texts: code page 437 in the file, UTF-8 in the calendar, escaped, folded.

struct TextCase {
  // Serves as the label of the case. gtest wants the names of a suite's cases to be unique and
  // without spaces or punctuation, hence the run-together words.
  const char* name;
  // A std::string and not a C string, built from raw bytes. The same text is given to the note,
  // the dated entry and the recurring entry of the test's file.
  std::string in_file;  // code page 437
  std::string utf8;     // what a calendar program must read back
  // gtest finds this through argument-dependent lookup when it prints a parameter. Without it a
  // failure would show the struct as a dump of its bytes.
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no state of its own. A separate class gives the suite its name and its parameter type, and
// INSTANTIATE_TEST_SUITE_P refers to it by that name.
class CalendarText : public ::testing::TestWithParam<TextCase> {};

// Sends one text along four ways into the calendar: as a note, a dated entry, a recurring entry
// and the calendar's name. The lines are checked first as they stand in the output, then the
// calendar is parsed and each text is compared after unescaping, so folding and escaping must both
// be undone exactly.
TEST_P(CalendarText, EveryLineFitsAndUnfoldsAndUnescapesToTheText) {
  const TextCase& c = GetParam();
  // Dates in the file count years from 1900, so 126 is 2026. The record's day, 22 December, lies
  // in the middle of the three days exported.
  const std::string file =
      AppointmentFileBuilder::file({{.date = {126, 12, 22},
                                     .note = c.in_file,
                                     .entries = {{.hour = 9, .minute = 30, .text = c.in_file}}}},
                                   {{.hour = 8, .rule = every_day_rule(), .text = c.in_file}})
          .bytes();
  // The calendar's name is UTF-8 already, as the command line gives it.
  const Exported exported = export_calendar(
      file, {sys_days{2026y / December / 21}, sys_days{2026y / December / 23}}, c.utf8);
  // Fatal, because after a refusal there is no calendar for the checks below to read.
  ASSERT_TRUE(exported.accepted);

  // These are the lines before unfolding. Parsing joins folded lines again, so the length and the
  // UTF-8 of each one can only be checked here.
  const testing::PhysicalLines physical = testing::physical_lines(exported.ics);
  EXPECT_EQ(physical.fault, "");
  for (const std::string& line : physical.lines) {
    // iCalendar's limit of 75 counts octets, not characters, and leaves out the line break.
    // Thirty-nine letters of two octets make 78, so even without the property's name in front that
    // text cannot stand on one line.
    EXPECT_LE(line.size(), 75U) << line;
    // A fold between two characters leaves every line UTF-8 on its own.
    EXPECT_TRUE(testing::is_utf8(line)) << line;
  }

  std::string why;
  // The reader explains a failure through why, which the assertion below prints.
  const auto calendar = parse_calendar(exported.ics, &why);
  ASSERT_TRUE(calendar) << why;
  // find gives a null pointer for a property that is not there, so its presence is asserted before
  // the value is read.
  ASSERT_NE(calendar->find("X-WR-CALNAME"), nullptr);
  EXPECT_EQ(unescape_text(calendar->find("X-WR-CALNAME")->value), c.utf8);
  const auto events = calendar->all("VEVENT");
  // The recurring entry counts once although its rule fits each of the three days: it is exported
  // as one event that repeats, not as an event for each day.
  ASSERT_EQ(events.size(), 3U) << "the note, the entry and the recurring entry";
  for (const Component* event : events) {
    ASSERT_NE(event->find("SUMMARY"), nullptr);
    // The value is compared after unescaping and printed raw on failure, so the message shows the
    // escapes as they were written.
    EXPECT_EQ(unescape_text(event->find("SUMMARY")->value), c.utf8)
        << event->find("SUMMARY")->value;
  }
}

// Plain ASCII is the same in both columns; other characters grow. The box drawing case has 90
// characters in 90 bytes, which become 270 octets. The control byte case splits its literals
// before "feed" because f, e and d are hex digits: joined, they would be read as part of the \x
// escape in front of them.
INSTANTIATE_TEST_SUITE_P(
    Texts, CalendarText,
    ::testing::Values(
        // The longest text doket shows, each character two octets in UTF-8.
        TextCase{"ThirtyNineEAcutes", std::string(39, '\x82'), repeated("\xC3\xA9", 39)},
        TextCase{"CommasSemicolonsBackslashes", "Lunch, Sam; bring C:\\DOS\\",
                 "Lunch, Sam; bring C:\\DOS\\"},
        TextCase{"NothingButEscapes", repeated(",;\\", 40), repeated(",;\\", 40)},
        // Folds fall next to escapes and inside runs of two-octet characters.
        TextCase{"EAcutesBetweenCommas", repeated("\x82,", 60), repeated("\xC3\xA9,", 60)},
        // Three-octet characters: a fold may have to back up two octets.
        TextCase{"BoxDrawing", repeated("\xC9\xCD\xBB", 30),
                 repeated("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", 30)},
        // A line feed or CR byte in a text is the PC's glyph, never a line break.
        TextCase{"ControlBytes",
                 "\x01 line\x0A"
                 "feed\x0D",
                 "\xE2\x98\xBA line\xE2\x97\x99"
                 "feed\xE2\x99\xAA"},
        // The calendar has texts whole, not cut to doket's 39 characters.
        TextCase{"TwoHundredCharacters", std::string(200, 'a') + " end",
                 std::string(200, 'a') + " end"}),
    testing::CaseName{});

// ---------------------------------------------------------------------------
// UIDs.

// The UIDs of a calendar by what each event is: its start and its summary.
std::map<std::string, std::string> uids_by_event(const std::string& ics) {
  // Filled with one pair for each event: the key tells what the event is, the value is its UID.
  // Callers can then look for the same event in two calendars without relying on the order of
  // events.
  std::map<std::string, std::string> uids;
  std::string why;
  const auto calendar = parse_calendar(ics, &why);
  // EXPECT and an early return stand in for ASSERT, which cannot be used in a function that
  // returns a value. The caller gets an empty map and the test is already marked as failed.
  EXPECT_TRUE(calendar) << why;
  if (!calendar) return uids;
  for (const Component* event : calendar->all("VEVENT")) {
    const testing::Property* start = event->find("DTSTART");
    const testing::Property* summary = event->find("SUMMARY");
    const testing::Property* uid = event->find("UID");
    // An event that lacks one of the three is reported and skipped, so the pointers below are
    // never null and the remaining events are still read.
    if (start == nullptr || summary == nullptr || uid == nullptr) {
      ADD_FAILURE() << "an event without DTSTART, SUMMARY or UID";
      continue;
    }
    // The parameters are part of the key, so an all-day start and a timed start stay apart even
    // with the same summary. The summary is used as written, escapes included, which is enough for
    // comparing two exports.
    const std::string key = start->params + ":" + start->value + " " + summary->value;
    // emplace keeps the first pair and returns false for a second one with the same key. A file
    // read this way must therefore not hold two items with the same start and the same summary.
    EXPECT_TRUE(uids.emplace(key, uid->value).second) << "two events are " << key;
  }
  return uids;
}

// Builds a file in which day, time and text tell nothing apart, so uniqueness has to come from
// where an item stands. uids_by_event cannot be used here, as its keys would collide; the events
// are walked directly.
TEST(CalendarUids, EveryUidIsUniqueWhereDaysTimesAndTextsRepeat) {
  // Three items with one text: a note and two entries that are equal in every field.
  const DayRecordFields busy{.date = {126, 12, 22},
                             .note = "Same",
                             .entries = {{.hour = 9, .text = "Same"}, {.hour = 9, .text = "Same"}}};
  // The same record a day later. In the file it stands between records of 22 December, so that
  // day's three records are not all neighbours.
  DayRecordFields next_day = busy;
  next_day.date = {126, 12, 23};
  const std::string file =
      AppointmentFileBuilder::file({busy, busy, next_day, busy},
                                   {{.hour = 9, .rule = every_day_rule(), .text = "Same"},
                                    {.hour = 9, .rule = every_day_rule(), .text = "Same"},
                                    {.hour = 9, .rule = weekday_only(0x02, 1), .text = "Same"}})
          .bytes();
  const Exported exported =
      export_calendar(file, {sys_days{2026y / December / 1}, sys_days{2027y / January / 31}});
  const auto calendar = parse_calendar(exported.ics);
  ASSERT_TRUE(calendar);
  const auto events = calendar->all("VEVENT");
  // Declared outside the loop so that a UID is compared with those of all events before it, dated
  // and recurring alike.
  std::set<std::string> uids;
  for (const Component* event : events) {
    // Counted by walking the property list, because looking up one UID would not reveal a second
    // one in the same event.
    int count = 0;
    for (const testing::Property& property : event->properties) {
      if (property.name != "UID") continue;
      ++count;
      EXPECT_TRUE(uids.insert(property.value).second) << property.value << " twice";
    }
    EXPECT_EQ(count, 1) << "UIDs in one event";
  }
  // Four records of three items each, three recurring entries.
  EXPECT_EQ(events.size(), 4U * 3U + 3U);
}

// A small diary, and changes to it that must leave the other items' UIDs as
// they are: a UID says what an item is and where it stands, its day, its
// record among that day's, its place in the record, or a recurring entry's
// place in its section.
struct Diary {
  // Two records share 22 December with another day between them, so a UID has to tell the first
  // from the second. These records hold four, one and two items, seven in all. Each has its own
  // pair of start and summary, as the keys of uids_by_event require.
  std::vector<DayRecordFields> days = {
      {.date = {126, 12, 22},
       .note = "Figures due",
       .entries = {{.hour = 7, .text = "Coffee"},
                   {.hour = 9, .minute = 30, .text = "Meeting"},
                   {.hour = 14, .text = "Dentist"}}},
      {.date = {126, 12, 23}, .entries = {{.hour = 8, .text = "Post"}}},
      {.date = {126, 12, 22}, .note = "Second record", .entries = {{.hour = 11, .text = "Call"}}},
  };
  // With these three the diary has ten items. Each rule finds a day within diary_range, so all ten
  // are exported before a change is made.
  std::vector<RecurringEntryFields> recurring = {
      {.hour = 6, .rule = weekday_only(0x02, 1), .text = "Early"},
      {.hour = 8, .rule = every_day_rule(), .text = "Daily"},
      {.hour = 12, .rule = monthly_on(15), .text = "Rent"},
  };

  // Builds the file anew from the vectors at each call, so a change made to a Diary shows in the
  // next call.
  [[nodiscard]] std::string bytes() const {
    return AppointmentFileBuilder::file(days, recurring).bytes();
  }
};

// Both ends belong to the range. It covers the days inserted by the cases below, from 2 December
// to 15 January, except the one in 2030 and the one that is no real day.
const DayRange diary_range{sys_days{2026y / December / 1}, sys_days{2027y / January / 31}};

// A record with two items whose summaries occur nowhere in Diary. In a changed calendar they add
// new keys and never hide one of the diary's own.
DayRecordFields other_day(DateBytes date) {
  return {.date = date, .note = "Inserted", .entries = {{.hour = 10, .text = "Inserted entry"}}};
}

struct UidCase {
  const char* name;
  // Applied to a fresh Diary for each case, so cases do not build on one another.
  std::function<void(Diary&)> change;
  // An exact number, not a limit: the test fails if one more item disappears, and also if the item
  // meant to go is still exported.
  std::size_t items_gone;  // items of the diary that the change removes
  friend void PrintTo(const UidCase& c, std::ostream* os) { *os << c.name; }
};

class StableUids : public ::testing::TestWithParam<UidCase> {};

// Exports the diary before and after one change and looks up each old event in the new calendar by
// start and summary. An event found in both must have kept its UID, and the number found must be
// right, so that a lost item cannot pass unnoticed.
TEST_P(StableUids, OtherItemsKeepTheirUids) {
  const Diary diary;
  Diary changed;
  GetParam().change(changed);
  const auto before = uids_by_event(export_calendar(diary.bytes(), diary_range).ics);
  const auto after = uids_by_event(export_calendar(changed.bytes(), diary_range).ics);
  // Checks the changed calendar on its own: an inserted item must not take a UID that another item
  // already has.
  std::set<std::string> uids_after;
  for (const auto& [event, uid] : after) {
    EXPECT_TRUE(uids_after.insert(uid).second) << uid << " twice";
  }
  std::size_t kept = 0;
  for (const auto& [event, uid] : before) {
    const auto found = after.find(event);
    // Not a failure here, since some cases remove an item. The count below catches a missing event
    // that the case did not announce.
    if (found == after.end()) continue;
    ++kept;
    EXPECT_EQ(found->second, uid) << event;
  }
  // With ten items in the diary, an emptied note leaves nine to be found again, and an inserted
  // record leaves all ten.
  EXPECT_EQ(kept, before.size() - GetParam().items_gone);
}

// The inserted records are for other days than the diary's own, since another record for 22
// December could change the places among that day's records. The removing cases empty or spoil the
// first item of its kind, because those after it would move up if only exported items were
// counted: with Coffee emptied, Meeting must still be the second entry.
INSTANTIATE_TEST_SUITE_P(
    Changes, StableUids,
    ::testing::Values(
        UidCase{"RecordForAnEarlierDayFirst",
                [](Diary& d) {
                  // Moves each of the diary's records one place and some bytes further on, so a
                  // UID made from a record's number in the file or from its offset would change.
                  d.days.insert(d.days.begin(), other_day({126, 12, 2}));
                },
                0},
        UidCase{"RecordForALaterDayFirst",
                [](Diary& d) {
                  // The same shift with a day after all of the diary's, 15 January 2027. The
                  // file's records are then not in order of date.
                  d.days.insert(d.days.begin(), other_day({127, 1, 15}));
                },
                0},
        UidCase{"RecordForAnotherDayBetweenTwoOfOneDay",
                [](Diary& d) {
                  // Index 2 is just before the second record of 22 December. The records then run
                  // 22, 23, 24, 22, and the last one must still count as the second of its day.
                  d.days.insert(d.days.begin() + 2, other_day({126, 12, 24}));
                },
                0},
        UidCase{"RecordOutsideTheRange",
                [](Diary& d) {
                  // Year 130 is 2030, outside diary_range. The record gives no event of its own
                  // but still shifts those behind it.
                  d.days.insert(d.days.begin(), other_day({130, 1, 1}));
                },
                0},
        UidCase{"RecordForNoRealDay",
                [](Diary& d) {
                  // 30 February exists in no year, so the record is left out. It must not disturb
                  // the count of records for the days that do exist.
                  d.days.insert(d.days.begin(), other_day({126, 2, 30}));
                },
                0},
        UidCase{"RecordForAnotherDayLast",
                [](Diary& d) {
                  // Appended after the diary's records, which therefore keep their places; the two
                  // new items are exported beside the old ones.
                  d.days.push_back(other_day({126, 12, 31}));
                },
                0},
        UidCase{"NoteEmptied", [](Diary& d) { d.days[0].note = ""; }, 1},
        UidCase{"EntryEmptied", [](Diary& d) { d.days[0].entries[0].text = ""; }, 1},
        UidCase{"EntryAtNoTimeOfDay", [](Diary& d) { d.days[0].entries[0].hour = 25; }, 1},
        UidCase{"RecurringEntryEmptied", [](Diary& d) { d.recurring[0].text = ""; }, 1},
        UidCase{"RecurringEntryAtNoTimeOfDay", [](Diary& d) { d.recurring[0].minute = 60; }, 1},
        // 2026 (7Eh) and 2027 (7Fh) do not fit a year pattern of 82h.
        UidCase{"RecurringEntryOnNoDayOfTheRange",
                [](Diary& d) { d.recurring[0].rule.year_pattern = 0x82; }, 1}),
    testing::CaseName{});

// A day note is an all-day event that leaves its day free.
TEST(CalendarNote, IsATransparentAllDayEvent) {
  // The last day of the year is chosen so that the day after it changes month and year as well.
  const std::string file =
      AppointmentFileBuilder::file({{.date = {126, 12, 31}, .note = "Note"}}, {}).bytes();
  // First and last are the same day, which is a range of one day and not an empty one.
  const auto calendar = parse_calendar(
      export_calendar(file, {sys_days{2026y / December / 31}, sys_days{2026y / December / 31}})
          .ics);
  ASSERT_TRUE(calendar);
  const auto events = calendar->all("VEVENT");
  ASSERT_EQ(events.size(), 1U);
  for (const auto& [name, params, value] :
       {std::tuple{"DTSTART", ";VALUE=DATE", "20261231"},
        std::tuple{"DTEND", ";VALUE=DATE", "20270101"}, std::tuple{"TRANSP", "", "TRANSPARENT"}}) {
    // Parameters are compared with their leading semicolon, and TRANSP must have none. DTEND is
    // the first day after the event, as iCalendar counts it: a note on 31 December ends on 1
    // January, beyond the range asked for.
    const testing::Property* property = events[0]->find(name);
    ASSERT_NE(property, nullptr) << name;
    EXPECT_EQ(property->params, params) << name;
    EXPECT_EQ(property->value, value) << name;
  }
}

// Items that doket-export leaves out of a calendar, each after a sound entry
// on the same day: the calendar holds the sound entry alone, under the UID
// that says it is the first entry of the day's first record; the agenda
// lists as doket does, an entry at an odd hour included.
struct LeftOutCase {
  const char* name;
  // These follow the sound entry in its own record, so that entry stays the first whatever the
  // case adds.
  std::vector<builder::DatedEntryFields> entries_after;  // in the sound entry's record
  // Added behind the sound entry's record, which stays the first record of its day.
  std::vector<DayRecordFields> records_after;
  std::vector<RecurringEntryFields> recurring;
  // Entries and notes with empty text count as 0: they are not exported, and nothing is reported
  // about them. A record for no day counts once, not once for each of its entries.
  std::size_t reasons;                    // how many the report names
  // A case that does not set this expects the added item to be missing from the agenda too.
  std::string agenda = "09:00\tSound\n";  // the day's entries in the agenda
  friend void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }
};

class LeftOutItem : public ::testing::TestWithParam<LeftOutCase> {};

// Puts the case's items behind a sound entry and checks three outputs: the report, the calendar
// and the agenda. The calendar's one event must have the same UID as in a file made of the sound
// entry alone, which shows that the items left out did not affect it.
TEST_P(LeftOutItem, OnlyTheSoundEntryIsExportedUnderItsUid) {
  const LeftOutCase& c = GetParam();
  DayRecordFields record{.date = {126, 12, 22}, .entries = {{.hour = 9, .text = "Sound"}}};
  record.entries.insert(record.entries.end(), c.entries_after.begin(), c.entries_after.end());
  std::vector<DayRecordFields> records{record};
  records.insert(records.end(), c.records_after.begin(), c.records_after.end());
  const std::string file = AppointmentFileBuilder::file(records, c.recurring).bytes();
  // One day only, so each event or agenda line found belongs to 22 December.
  const DayRange day{sys_days{2026y / December / 22}, sys_days{2026y / December / 22}};

  const Exported exported = export_calendar(file, day);
  // An item left out is no damage: it is told through left_out, and the fault list stays empty.
  EXPECT_EQ(exported.faults, std::vector<std::string>{});
  EXPECT_EQ(exported.left_out.size(), c.reasons);
  const auto calendar = parse_calendar(exported.ics);
  ASSERT_TRUE(calendar);
  const auto events = calendar->all("VEVENT");
  ASSERT_EQ(events.size(), 1U);
  ASSERT_NE(events[0]->find("SUMMARY"), nullptr);
  EXPECT_EQ(events[0]->find("SUMMARY")->value, "Sound");
  ASSERT_NE(events[0]->find("UID"), nullptr);
  // The UID it has in a file that holds it alone.
  const Exported alone =
      export_calendar(AppointmentFileBuilder::file(
                          {{.date = {126, 12, 22}, .entries = {{.hour = 9, .text = "Sound"}}}}, {})
                          .bytes(),
                      day);
  // The expected UID comes from a second export and is not written out here, so the test does not
  // depend on how a UID is spelled.
  const auto alone_calendar = parse_calendar(alone.ics);
  ASSERT_TRUE(alone_calendar);
  ASSERT_EQ(alone_calendar->all("VEVENT").size(), 1U);
  EXPECT_EQ(events[0]->find("UID")->value, alone_calendar->all("VEVENT")[0]->find("UID")->value);

  // The agenda reads the same bytes through a new source and reader, independent of the export
  // above.
  testing::MemorySource source(file);
  ByteReader reader(source);
  testing::MemoryConsole console;
  const FileReport report = testing::sound_file_report();
  EXPECT_TRUE(print_agenda(reader, day, report, console));
  // The whole output is compared, day heading included, so an extra entry fails the test as much
  // as a missing one.
  EXPECT_EQ(console.output(), "Tuesday 2026-12-22\n" + c.agenda);
}

// The expected agendas show the order by time with odd values in it: -1:00 comes before 09:00,
// 08:60 also before it, and hour 24 after it, written 12:00p. A recurring entry at hour 24 is
// listed just as a dated one is.
INSTANTIATE_TEST_SUITE_P(
    Items, LeftOutItem,
    ::testing::Values(LeftOutCase{"DatedAtHour24",
                                  {{.hour = 24, .text = "Odd"}},
                                  {},
                                  {},
                                  1,
                                  "09:00\tSound\n12:00p\tOdd\n"},
                      LeftOutCase{"DatedAtMinute60",
                                  {{.hour = 8, .minute = 60, .text = "Odd"}},
                                  {},
                                  {},
                                  1,
                                  "08:60\tOdd\n09:00\tSound\n"},
                      LeftOutCase{"DatedAtHourMinusOne",
                                  {{.hour = -1, .text = "Odd"}},
                                  {},
                                  {},
                                  1,
                                  "-1:00\tOdd\n09:00\tSound\n"},
                      LeftOutCase{"DatedWithEmptyText", {{.hour = 10, .text = ""}}, {}, {}, 0},
                      LeftOutCase{"EmptyNote", {}, {{.date = {126, 12, 22}, .note = ""}}, {}, 0},
                      LeftOutCase{"RecordForNoDay",
                                  {},
                                  {{.date = {126, 2, 30}, .entries = {{.hour = 9, .text = "Odd"}}}},
                                  {},
                                  1},
                      LeftOutCase{"RecurringAtHour24",
                                  {},
                                  {},
                                  {{.hour = 24, .rule = every_day_rule(), .text = "Odd"}},
                                  1,
                                  "09:00\tSound\n12:00p\tOdd\n"},
                      LeftOutCase{"RecurringWithEmptyText",
                                  {},
                                  {},
                                  {{.hour = 10, .rule = every_day_rule(), .text = ""}},
                                  0}),
    testing::CaseName{});

// ---------------------------------------------------------------------------
// Damage: every cut of a file still gives a whole calendar, of what was read.

TEST(CutFile, EveryCutGivesACompleteCalendarOfWhatWasRead) {
  // The November record lies between two records in range, so a longer cut passes through a
  // stretch that adds no event. In range are the note, First, Second and Third, and with the two
  // recurring entries that makes six events.
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 22},
            .note = "Note",
            .entries = {{.hour = 9, .text = "First"}, {.hour = 10, .text = "Second"}}},
           {.date = {126, 11, 1}, .entries = {{.hour = 9, .text = "Out of range"}}},
           {.date = {126, 12, 23}, .entries = {{.flags = 0x91, .hour = 11, .text = "Third"}}}},
          {{.hour = 8, .rule = every_day_rule(), .text = "Daily"},
           {.hour = 12, .rule = weekday_only(0x02, 1), .text = "Weekly"}})
          .bytes();
  const DayRange range{sys_days{2026y / December / 1}, sys_days{2026y / December / 31}};
  // Turns each event into one string of all its properties in order, so comparing two strings
  // compares whole events, UID and times included. A set drops equal events, so the count of six
  // below also shows that the six differ.
  const auto events_of = [](const Component& calendar) {
    std::set<std::string> events;
    for (const Component* event : calendar.all("VEVENT")) {
      std::string lines;
      for (const testing::Property& p : event->properties)
        lines += p.name + p.params + ":" + p.value + "\n";
      events.insert(lines);
    }
    return events;
  };
  // The uncut file is the yardstick and must be free of faults, or the cuts would be measured
  // against a damaged calendar.
  const Exported whole = export_calendar(file, range);
  ASSERT_EQ(whole.faults, std::vector<std::string>{});
  const auto whole_calendar = parse_calendar(whole.ics);
  ASSERT_TRUE(whole_calendar);
  const std::set<std::string> all_events = events_of(*whole_calendar);
  ASSERT_EQ(all_events.size(), 6U) << "four dated items in range, two recurring entries";

  // These two carry over from one cut to the next. They let the loop check that a longer cut never
  // gives less than a shorter one.
  std::size_t events_before = 0;
  bool accepted_before = false;
  // Runs from the empty file to the file without its last byte. The whole file is not among the
  // cuts, so each one must report a fault.
  for (std::size_t size = 0; size < file.size(); ++size) {
    const Exported cut = export_calendar(file.substr(0, size), range);
    ASSERT_FALSE(cut.faults.empty()) << size;
    // The cuts fall into two stretches. Short ones are refused with one fault and no output; from
    // the first accepted cut on, a refusal is an error.
    if (!cut.accepted) {
      EXPECT_FALSE(accepted_before) << "a longer cut was accepted, at " << size;
      EXPECT_EQ(cut.ics, "") << size;
      EXPECT_EQ(cut.faults.size(), 1U) << size;
      // rfind with position 0 looks at the start of the string only, so a result of 0 means that
      // the message begins with these words.
      EXPECT_EQ(cut.faults[0].rfind("not an appointment file: ", 0), 0U) << cut.faults[0];
      continue;
    }
    accepted_before = true;
    // Only the last fault is checked, as others may come before it. The list is known not to be
    // empty from the assertion at the top of the loop.
    EXPECT_EQ(cut.faults.back().rfind("damaged at byte ", 0), 0U) << cut.faults.back();
    std::string why;
    const auto calendar = parse_calendar(cut.ics, &why);
    ASSERT_TRUE(calendar) << size << ": " << why;
    const std::set<std::string> events = events_of(*calendar);
    for (const std::string& event : events) {
      // An event from a cut must equal one of the whole file's in each property. An entry read in
      // part, with a shortened text for example, would not be found in the set.
      EXPECT_EQ(all_events.count(event), 1U) << size << ": not in the whole file's calendar:\n"
                                             << event;
    }
    EXPECT_GE(events.size(), events_before) << "a longer cut lost an event, at " << size;
    events_before = events.size();
  }
  // Without this the test would pass if each cut were refused, and the checks on calendars would
  // never have run.
  EXPECT_TRUE(accepted_before);
  // After the loop events_before belongs to the longest cut, one byte short of the file. That cut
  // must miss at least one of the six events.
  EXPECT_LT(events_before, all_events.size());
}

// ---------------------------------------------------------------------------
// The command line's dates, against a pinned today.

struct RangeCase {
  const char* name;
  std::vector<std::string> options;
  // Passed to the parser as an argument, so the expected dates hold whenever the tests run.
  year_month_day today;
  // First and last are both included. A typed option fixes its end, and the format supplies the
  // other: the calendar takes the file's first or last day, the text agenda starts today and ends
  // six days after its start, and the month view uses the ends of a month.
  year_month_day first;
  year_month_day last;
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineRange : public ::testing::TestWithParam<RangeCase> {};

// Builds the arguments as main would get them, program name first, and checks the range that comes
// out. The path is checked too, which shows that no option took it as its value.
TEST_P(CommandLineRange, CountsRelativeDatesFromToday) {
  const RangeCase& c = GetParam();
  std::vector<std::string> args{"doket-export"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  // The path goes last, behind options such as "--to" "+1" whose value is an argument of its own.
  args.push_back("diary.app");
  const ParsedCommandLine parsed = parse_export_command_line(args, c.today);
  // The result is a variant, and get_if gives null when it holds something other than options. The
  // assertion then prints the usage error's reason if there is one.
  const auto* options = std::get_if<ExportOptions>(&parsed);
  ASSERT_NE(options, nullptr) << (std::holds_alternative<UsageError>(parsed)
                                      ? std::get<UsageError>(parsed).reason
                                      : "not an export");
  EXPECT_EQ(year_month_day{options->range.first}, c.first);
  EXPECT_EQ(year_month_day{options->range.last}, c.last);
  EXPECT_EQ(options->path, "diary.app");
}

// Thirty days back from 1 March 2028 crosses 29 February: 29 days reach 1 February and one more
// reaches 31 January. The agenda's default end stops at the file's last day: six days after 28
// December 2155 would be 3 January 2156, so the range ends on 31 December. The years 1900 to 2155
// are the 256 values of a year byte counted from 1900.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CommandLineRange,
    ::testing::Values(RangeCase{"AgendaIsTodayAndTheSixDaysAfter",
                                {"--format=text"},
                                2026y / December / 30,
                                2026y / December / 30,
                                2027y / January / 5},
                      RangeCase{"JsonIsTodayAndTheSixDaysAfter",
                                {"--format=json"},
                                2026y / December / 30,
                                2026y / December / 30,
                                2027y / January / 5},
                      RangeCase{"TodayToPlusSix",
                                {"--format=text", "--from=today", "--to=+6"},
                                2026y / December / 30,
                                2026y / December / 30,
                                2027y / January / 5},
                      RangeCase{"MinusAcrossALeapDay",
                                {"--from=-30", "--to=+1"},
                                2028y / March / 1,
                                2028y / January / 31,
                                2028y / March / 2},
                      RangeCase{"SeparateValues",
                                {"--from", "-1", "--to", "+1"},
                                2027y / January / 1,
                                2026y / December / 31,
                                2027y / January / 2},
                      RangeCase{"PlusAndMinusZero",
                                {"--from=-0", "--to=+0"},
                                2026y / December / 22,
                                2026y / December / 22,
                                2026y / December / 22},
                      // --to alone, today: the default --from, today, is
                      // not after it.
                      RangeCase{"AgendaToTodayAlone",
                                {"--format=text", "--to=today"},
                                2026y / December / 22,
                                2026y / December / 22,
                                2026y / December / 22},
                      RangeCase{"AgendaFromAloneShowsSevenDays",
                                {"--format=text", "--from=+3"},
                                2026y / December / 22,
                                2026y / December / 25,
                                2026y / December / 31},
                      RangeCase{"AgendaToAloneStartsToday",
                                {"--format=text", "--to=+2"},
                                2026y / December / 22,
                                2026y / December / 22,
                                2026y / December / 24},
                      RangeCase{"CalendarFromAloneRunsToTheFilesLastDay",
                                {"--from=-1"},
                                2026y / December / 22,
                                2026y / December / 21,
                                2155y / December / 31},
                      RangeCase{"CalendarToAloneStartsAtTheFilesFirstDay",
                                {"--to=today"},
                                2026y / December / 22,
                                1900y / January / 1,
                                2026y / December / 22},
                      RangeCase{"CalendarIsEveryDayAFileCanName",
                                {},
                                2026y / December / 22,
                                1900y / January / 1,
                                2155y / December / 31},
                      RangeCase{"TheFilesFirstAndLastDaysTyped",
                                {"--from=1900-01-01", "--to=2155-12-31"},
                                2026y / December / 22,
                                1900y / January / 1,
                                2155y / December / 31},
                      // 1903-12-22 is 123 * 365 days and the 31 leap days from 1904 to 2024
                      // back, 44926 days; 74 days before it is 9 October.
                      RangeCase{"FarBack",
                                {"--from=-45000", "--to=-45000"},
                                2026y / December / 22,
                                1903y / October / 9,
                                1903y / October / 9},
                      RangeCase{"AgendaNearTheFilesLastDay",
                                {"--format=text"},
                                2155y / December / 28,
                                2155y / December / 28,
                                2155y / December / 31},
                      RangeCase{"AgendaFromTodayNearTheFilesLastDay",
                                {"--format=text", "--from=today"},
                                2155y / December / 28,
                                2155y / December / 28,
                                2155y / December / 31},
                      RangeCase{"MonthsAreThisMonth",
                                {"--format=html"},
                                2026y / December / 22,
                                2026y / December / 1,
                                2026y / December / 31},
                      RangeCase{"MonthsFromAloneEndWithItsMonth",
                                {"--format=html", "--from=2028-02-10"},
                                2026y / December / 22,
                                2028y / February / 10,
                                2028y / February / 29},
                      RangeCase{"MonthsToAloneStartThisMonth",
                                {"--format=html", "--to=2027-03-05"},
                                2026y / December / 22,
                                2026y / December / 1,
                                2027y / March / 5},
                      RangeCase{"MonthsToTheFirstOfThisMonth",
                                {"--format=html", "--to=-21"},
                                2026y / December / 22,
                                2026y / December / 1,
                                2026y / December / 1},
                      RangeCase{"MonthsInTheFilesLastMonth",
                                {"--format=html"},
                                2155y / December / 28,
                                2155y / December / 1,
                                2155y / December / 31}),
    testing::CaseName{});

// Like RangeCase but without expected dates, since nothing is parsed from these command lines.
struct RejectedCase {
  const char* name;
  std::vector<std::string> options;
  year_month_day today;
  friend void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineRejects : public ::testing::TestWithParam<RejectedCase> {};

// Checks only that the result is a usage error, not its reason. A row should therefore be wrong in
// one respect alone, or it could be refused for something else than its name says.
TEST_P(CommandLineRejects, DatesOutsideTheFilesDaysCountedFromToday) {
  std::vector<std::string> args{"doket-export"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("diary.app");
  EXPECT_TRUE(
      std::holds_alternative<UsageError>(parse_export_command_line(args, GetParam().today)));
}

// The first four rows step one day outside 1900 to 2155, by counting or by today itself. The last
// two end before the default start: yesterday is before today's agenda, and 30 November is before
// the month view's 1 December, while 1 December itself is accepted in the table above.
INSTANTIATE_TEST_SUITE_P(
    Rejected, CommandLineRejects,
    ::testing::Values(
        RejectedCase{"PlusOnePastTheLastDay", {"--to=+1"}, 2155y / December / 31},
        RejectedCase{"MinusOneBeforeTheFirstDay", {"--from=-1"}, 1900y / January / 1},
        RejectedCase{"TodayAfterTheLastDay", {"--from=today", "--to=today"}, 2156y / January / 1},
        RejectedCase{"TodayBeforeTheFirstDay",
                     {"--from=today", "--to=today"},
                     1899y / December / 31},
        RejectedCase{"AgendaToBeforeToday", {"--format=text", "--to=-1"}, 2026y / December / 22},
        RejectedCase{"MonthsToBeforeThisMonth",
                     {"--format=html", "--to=2026-11-30"},
                     2026y / December / 22}),
    testing::CaseName{});

TEST(CommandLineWeekStart, IsMondayOrSundayAndOnlyForTheMonthCalendar) {
  // Takes its options by value because it adds the program name and the path to them. An empty
  // result stands for a command line that gave no export options.
  const auto week_start = [](std::vector<std::string> options) -> std::optional<weekday> {
    options.insert(options.begin(), "doket-export");
    options.push_back("diary.app");
    const ParsedCommandLine parsed = parse_export_command_line(options, 2026y / December / 22);
    const auto* export_options = std::get_if<ExportOptions>(&parsed);
    if (export_options == nullptr) return std::nullopt;
    return export_options->week_start;
  };
  // Without the option the week starts on Monday.
  EXPECT_EQ(week_start({"--format=html"}), Monday);
  EXPECT_EQ(week_start({"--format=html", "--week-start=monday"}), Monday);
  EXPECT_EQ(week_start({"--format=html", "--week-start", "sunday"}), Sunday);
  // The value must be one of the two words in full and in lower case, and the option may be given
  // once. Text and the default calendar refuse it even with a good value.
  for (const auto& refused : std::vector<std::vector<std::string>>{
           {"--format=html", "--week-start=Sunday"},
           {"--format=html", "--week-start=saturday"},
           {"--format=html", "--week-start=sun"},
           {"--format=html", "--week-start=sunday", "--week-start=monday"},
           {"--format=text", "--week-start=sunday"},
           {"--week-start=monday"}}) {
    EXPECT_EQ(week_start(refused), std::nullopt) << ::testing::PrintToString(refused);
  }
}

TEST(CommandLineDuration, IsMinutesFromOneToADay) {
  // Returns -1 when no export options came back, a number that cannot be mistaken for one of the
  // durations expected here.
  const auto minutes = [](std::vector<std::string> options) {
    options.insert(options.begin(), "doket-export");
    options.push_back("diary.app");
    const ParsedCommandLine parsed = parse_export_command_line(options, 2026y / December / 22);
    const auto* export_options = std::get_if<ExportOptions>(&parsed);
    return export_options ? export_options->event_minutes : -1;
  };
  // The default of one minute is the same as the default of export_calendar above.
  EXPECT_EQ(minutes({}), 1);
  EXPECT_EQ(minutes({"--duration=1"}), 1);
  // Leading zeros are allowed and do not make the number octal: 0090 is ninety.
  EXPECT_EQ(minutes({"--duration", "0090"}), 90);
  // 1440 is 24 times 60, a whole day, and still accepted.
  EXPECT_EQ(minutes({"--format=vdir", "--output=dir", "--duration=1440"}), 1440);
  EXPECT_EQ(minutes({"--duration=00000"}), -1) << "five digits";
}

// Passes no date for today and checks which command lines can do without one. The parser answers
// ClockNeeded, a result of its own beside options and usage errors, so the need for a clock is not
// mistaken for a bad command line.
TEST(CommandLineClock, NeededOnlyForDatesCountedFromToday) {
  const auto parsed = [](std::vector<std::string> options) {
    options.insert(options.begin(), "doket-export");
    options.push_back("diary.app");
    return parse_export_command_line(options, std::nullopt);
  };
  // A typed end is not enough for the agenda or the month view, because their default start
  // depends on today. The calendar needs the clock only when an option itself counts from today.
  for (const auto& options :
       std::vector<std::vector<std::string>>{{"--from=today"},
                                             {"--to=+1"},
                                             {"--from=-1"},
                                             {"--format=text"},
                                             {"--format=text", "--to=2026-12-22"},
                                             {"--format=html"},
                                             {"--format=html", "--to=2026-12-22"}}) {
    // options[0] exists because each list in this loop has at least one option.
    EXPECT_TRUE(std::holds_alternative<ClockNeeded>(parsed(options))) << options[0];
  }
  // A typed start is enough, since the default end is then counted from it or is the file's last
  // day. The calendar without options runs over the file's whole span and needs no date at all.
  for (const auto& options :
       std::vector<std::vector<std::string>>{{},
                                             {"--from=2026-12-22"},
                                             {"--format=text", "--from=2026-12-22"},
                                             {"--format=html", "--from=2026-12-22"}}) {
    // The first list is empty, and calling back on it would be undefined, hence the separate text
    // for the message.
    EXPECT_TRUE(std::holds_alternative<ExportOptions>(parsed(options)))
        << (options.empty() ? "no options" : options.back());
  }
}

}  // namespace
}  // namespace doket

namespace doket {
namespace {

// A timed appointment has a start, not a length: it lasts a minute, or the
// minutes asked for, dated or recurring. Calendars refuse an event of no
// length (calcurse), or show it as a range "09:30-09:30" (khal); a short one
// keeps an item at 23:30 on its own day in calendars that would give it an
// hour. A note is the whole of its day.
TEST(ExportEvents, TimedEventsLastTheirMinutesAndNotesTheirDay) {
  // Late starts half an hour before midnight and Daily one minute before it, so lengths of 45 and
  // 1440 minutes run into the next day. Early at hour 0 shows that midnight is an ordinary time.
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 22},
            .note = "Note",
            .entries = {{.hour = 23, .minute = 30, .text = "Late"}, {.hour = 0, .text = "Early"}}}},
          {{.hour = 23, .minute = 59, .rule = every_day_rule(), .text = "Daily"}})
          .bytes();
  // The duration stays in minutes however long it is: 1440 is written PT1440M and not turned into
  // hours or a day.
  for (const auto& [minutes, duration] :
       {std::pair{1, "PT1M"}, std::pair{45, "PT45M"}, std::pair{1440, "PT1440M"}}) {
    // Adds the duration to failure messages from this round of the loop, which would otherwise
    // look alike for all three lengths.
    SCOPED_TRACE(duration);
    const Exported exported =
        export_calendar(file, {sys_days{2026y / December / 22}, sys_days{2026y / December / 24}},
                        "fixture", minutes);
    const auto calendar = parse_calendar(exported.ics);
    ASSERT_TRUE(calendar);
    const auto events = calendar->all("VEVENT");
    // Note, Late, Early and Daily. The recurring entry is again one event, although the range has
    // three days.
    ASSERT_EQ(events.size(), 4U);
    for (const Component* event : events) {
      const std::string summary = event->find("SUMMARY")->value;
      ASSERT_NE(event->find("DTSTART"), nullptr) << summary;
      // iCalendar allows an event either DTEND or DURATION, not both, so each branch checks that
      // one is there and the other is not. The note's end is the day after it for all three
      // lengths, as the minutes asked for do not apply to it.
      if (summary == "Note") {
        EXPECT_EQ(event->find("DURATION"), nullptr);
        ASSERT_NE(event->find("DTEND"), nullptr);
        EXPECT_EQ(event->find("DTEND")->value, "20261223");
      } else {
        EXPECT_EQ(event->find("DTEND"), nullptr) << summary;
        ASSERT_NE(event->find("DURATION"), nullptr) << summary;
        EXPECT_EQ(event->find("DURATION")->value, duration) << summary;
      }
    }
  }
}

}  // namespace
}  // namespace doket

namespace doket {
namespace {

// What is left out is told once for each kind: how many, and why.
TEST(LeftOutSummary, CountsEachKindInOneLineWithItsWords) {
  const DayRange june{sys_days{2026y / June / 1}, sys_days{2026y / June / 30}};
  struct Row {
    LeftOutKind kind;
    std::size_t count;
    std::string line;
  };
  // Each kind appears with one item and with several, because the verb changes along with the
  // noun: is and are, falls and fall. The large count shows that numbers are written without
  // separators.
  const std::vector<Row> rows{
      {LeftOutKind::record_for_no_day, 1, "1 record is for no day; left out"},
      {LeftOutKind::record_for_no_day, 2, "2 records are for no day; left out"},
      {LeftOutKind::entry_at_no_time, 1, "1 entry is at no time of day; left out"},
      {LeftOutKind::entry_at_no_time, 3, "3 entries are at no time of day; left out"},
      {LeftOutKind::recurring_at_no_time, 1, "1 recurring entry is at no time of day; left out"},
      {LeftOutKind::recurring_at_no_time, 4, "4 recurring entries are at no time of day; left out"},
      {LeftOutKind::recurring_on_no_day, 1,
       "1 recurring entry falls on no day from 2026-06-01 to 2026-06-30; left out"},
      {LeftOutKind::recurring_on_no_day, 18143,
       "18143 recurring entries fall on no day from 2026-06-01 to 2026-06-30; left out"},
  };
  for (const Row& row : rows) {
    // A new summary for each row, since add keeps counting and the lines would otherwise include
    // the rows before.
    LeftOutSummary summary;
    // Each item gets the range, but only the kind that falls on no day names it in its line. The
    // other expected lines show that it is ignored there.
    for (std::size_t i = 0; i < row.count; ++i) summary.add({.kind = row.kind, .range = june});
    // Compared as a whole list, so several items of one kind must give exactly one line.
    EXPECT_EQ(summary.lines(), std::vector<std::string>{row.line});
  }
  // Kinds in a fixed order, whatever order they came in.
  LeftOutSummary mixed;
  // Added in the reverse of the expected order, so neither the order of arrival nor a stack of it
  // would pass.
  mixed.add({.kind = LeftOutKind::recurring_on_no_day, .range = june});
  mixed.add({.kind = LeftOutKind::entry_at_no_time});
  mixed.add({.kind = LeftOutKind::record_for_no_day});
  EXPECT_EQ(mixed.lines(),
            (std::vector<std::string>{
                "1 record is for no day; left out", "1 entry is at no time of day; left out",
                "1 recurring entry falls on no day from 2026-06-01 to 2026-06-30; left out"}));
  // With nothing added there are no lines at all, not a line that counts zero.
  EXPECT_EQ(LeftOutSummary{}.lines(), std::vector<std::string>{});
}

TEST(LeftOutSummary, ItemLineNamesOffsetAndTextButARecordByItsDate) {
  // The item's own text and the text to show are passed separately. They differ here, Tea and
  // Tea?, so the expected line proves that the second argument is the one quoted.
  EXPECT_EQ(left_out_line({.kind = LeftOutKind::entry_at_no_time,
                           .offset = 57,
                           .text = "Tea",
                           .detail = "is at 25:00, which is no time of day"},
                          "Tea?"),
            "the entry at byte 57 (\"Tea?\") is at 25:00, which is no time of day; left out");
  // A record has no text to quote, so its line goes straight from the offset to the detail,
  // without brackets or quotation marks.
  EXPECT_EQ(left_out_line({.kind = LeftOutKind::record_for_no_day,
                           .offset = 40,
                           .detail = "is for 2026-02-30, which is no day"},
                          ""),
            "the record at byte 40 is for 2026-02-30, which is no day; left out");
}

}  // namespace
}  // namespace doket
