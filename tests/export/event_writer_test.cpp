// The event writer: a dated item's lines, built in place, are byte for byte
// what the writer's general properties make of the same event; texts far
// longer than the writer's buffer come out whole, through the stream and
// one event at a time.
#include "export/event_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appointment_file_builder.h"
#include "console/file_text.h"
#include "export/ics_export.h"
#include "support/case_name.h"
#include "support/date_text.h"
#include "support/ics_reading.h"
#include "support/memory_source.h"
#include "support/reports.h"
#include "support/tzif_builder.h"
#include "time_zone/tzif_data.h"

namespace doket {
namespace {

using namespace std::chrono;

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Every byte a text can hold: 01h to FFh.
std::string every_byte() {
  std::string bytes;
  for (unsigned byte = 1; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

// Keeps each event apart with its UID, as the vdir does.
class EachEvent final : public EventDestination {
  std::string pending_;  // the event being written

 public:
  IcsWriter ics{[this](std::string_view bytes) { pending_ += bytes; }};
  std::vector<std::string> uids;
  std::vector<std::string> events;

  void event_written(IcsWriter& written, std::string_view uid, DayRange /*days*/) override {
    uids.emplace_back(uid);
    written.flush();
    events.push_back(pending_);
    pending_.clear();
  }
};

// Leaves the events together in the writer, as the calendar's stream does.
class AllTogether final : public EventDestination {
 public:
  void event_written(IcsWriter& /*written*/, std::string_view /*uid*/, DayRange /*days*/) override {
  }
};

// The UID of each item in turn, from uid.h's stems.
std::string uid_of(UidStems& stems, const DatedItem& item) {
  std::uint64_t hash = dated_hash_before_text(item);
  for (const char c : item.text) hash = dated_hash_add(hash, c);
  std::array<char, max_stem_octets> stem{};
  char* const end = stems.put_dated_stem(stem.data(), item, dated_hash_after_text(hash, item));
  return event_uid(std::string_view(stem.data(), end));
}

// The item's event written line by line through IcsWriter's properties.
std::string event_by_properties(const DatedItem& item, std::string_view uid, sys_seconds stamp,
                                std::string_view duration) {
  std::string event;
  IcsWriter ics([&](std::string_view bytes) { event += bytes; });
  ics.begin("VEVENT");
  ics.property("UID", uid);
  ics.property("DTSTAMP", format_utc_date_time(stamp));
  if (item.is_note) {
    ics.property("DTSTART;VALUE=DATE", testing::date_value(item.day));
    ics.property("DTEND;VALUE=DATE", testing::date_value(item.day + days{1}));
    ics.property("TRANSP", "TRANSPARENT");
  } else {
    ics.property("DTSTART",
                 format_local_date_time(year_month_day{item.day}, item.hour, item.minute));
    ics.property("DURATION", duration);
  }
  ics.text_property("SUMMARY", render_file_text(item.text, TextRendering::utf8_glyphs));
  ics.end("VEVENT");
  ics.flush();
  return event;
}

// Items of one text as a file holds them: a note; the same entry ten times
// in a record, counted up to a stem of two more digits; an entry of the
// day's second record; a note and an entry on another day.
std::vector<DatedItem> items_of(std::string_view text) {
  const sys_days new_year_eve{2026y / December / 31};
  const sys_days before_leap_day{2000y / February / 28};
  std::vector<DatedItem> items;
  items.push_back({.day = new_year_eve, .is_note = true, .text = text});
  for (int place = 1; place <= 10; ++place) {
    items.push_back(
        {.day = new_year_eve, .hour = 9, .minute = 5, .text = text, .place_in_record = place});
  }
  items.push_back(
      {.day = new_year_eve, .hour = 23, .minute = 59, .text = text, .record_of_day = 1});
  items.push_back({.day = before_leap_day, .is_note = true, .text = text});
  items.push_back({.day = before_leap_day, .text = text, .place_in_record = 1});
  return items;
}

struct TextCase {
  std::string name;
  std::string text;  // code page 437
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class DatedEvent : public ::testing::TestWithParam<TextCase> {};

TEST_P(DatedEvent, InPlaceIsWhatThePropertiesWrite) {
  const sys_seconds stamp = sys_days{2026y / December / 22} + 8h + 30min + 5s;
  const std::vector<DatedItem> items = items_of(GetParam().text);

  // The default length, and lengths of two and of four digits, the most.
  const struct {
    int minutes;
    std::string_view duration;
  } lengths[] = {{1, "PT1M"}, {90, "PT90M"}, {1440, "PT1440M"}};
  for (const auto& length : lengths) {
    SCOPED_TRACE(length.duration);
    EachEvent each;
    EventWriter one_by_one(stamp, length.minutes, nullptr, each.ics, each);
    std::string together;
    IcsWriter together_ics([&](std::string_view bytes) { together += bytes; });
    AllTogether all;
    EventWriter in_one_stream(stamp, length.minutes, nullptr, together_ics, all);
    for (const DatedItem& item : items) {
      one_by_one.dated(item);
      in_one_stream.dated(item);
    }
    together_ics.flush();

    ASSERT_EQ(each.events.size(), items.size());
    UidStems stems;
    std::string expected_stream;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string uid = uid_of(stems, items[i]);
      const std::string expected = event_by_properties(items[i], uid, stamp, length.duration);
      EXPECT_EQ(each.uids[i], uid) << "item " << i;
      // Compared as booleans: an event can be megabytes long.
      EXPECT_TRUE(each.events[i] == expected)
          << "item " << i << ": " << each.events[i].size() << " octets written, " << expected.size()
          << " by the properties; from\n"
          << each.events[i].substr(0, 400) << "\nand\n"
          << expected.substr(0, 400);
      expected_stream += expected;
    }
    EXPECT_TRUE(together == expected_stream)
        << together.size() << " octets in the stream, " << expected_stream.size() << " expected";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DatedEvent,
    ::testing::Values(TextCase{"OneByte", "x"},
                      // SUMMARY: and 67 octets fill a line; 68 make one of 76 octets, folded.
                      TextCase{"FillsOneLine", std::string(67, 'a')},
                      TextCase{"OneOctetPastTheLine", std::string(68, 'a')},
                      TextCase{"OneOctetPastTwoLines", std::string(67 + 74 + 1, 'a')},
                      // Two-octet characters: the fold backs up one octet.
                      TextCase{"TwoOctetCharacters", std::string(34, '\x82')},
                      TextCase{"TwoOctetCharactersShifted", "a" + std::string(34, '\x82')},
                      // Three-octet characters: the fold backs up one or two octets.
                      TextCase{"ThreeOctetCharacters", std::string(30, '\xC9')},
                      TextCase{"ThreeOctetCharactersShifted", "ab" + std::string(30, '\xC9')},
                      TextCase{"Escapes", repeated(",;\\", 40)},
                      TextCase{"EscapesAtTheFold", std::string(66, 'a') + ",;\\,"},
                      // Control bytes are the PC's glyphs, three octets each; tab passes.
                      TextCase{"ControlBytes", "\x01\x09\x0A\x0D\x1F\x7F"},
                      TextCase{"EveryByte", every_byte()},
                      // Far past the writer's first buffer and its chunks.
                      TextCase{"EveryByteOver300000", repeated(every_byte(), 1200)},
                      TextCase{"Commas300000", std::string(300'000, ',')},
                      TextCase{"BoxDrawing100000", std::string(100'000, '\xCD')}),
    testing::CaseName{});

const FileReport sound = testing::sound_file_report();

// Texts of commas, each octet two escaped, far past the writer's buffer: an
// entry's and a recurring entry's of 300,000, and a note as long as a day
// block holds. Every event holds its text whole, in the calendar's stream
// and handed on one at a time.
TEST(LongText, IsExportedWhole) {
  const std::string text(300'000, ',');
  // A day block's length is two bytes, and counts nine and the note's NUL.
  const std::string note(0xFFFF - 9 - 1, ',');
  const std::string file = builder::AppointmentFileBuilder::file(
                               {{.date = builder::date_bytes(2026y / December / 22),
                                 .note = note,
                                 .entries = {{.hour = 9, .text = text}}}},
                               {{.hour = 8, .rule = builder::every_day_rule(), .text = text}})
                               .bytes();
  const IcsCalendar calendar{"long",
                             sys_seconds{},
                             {sys_days{2026y / December / 21}, sys_days{2026y / December / 23}}};

  testing::MemorySource source(file);
  ByteReader reader(source);
  std::string ics;
  ASSERT_TRUE(export_ics(reader, calendar, sound, [&](std::string_view bytes) { ics += bytes; }));
  std::string why;
  const auto parsed = testing::parse_calendar(ics, &why);
  ASSERT_TRUE(parsed) << why;
  const auto events = parsed->all("VEVENT");
  ASSERT_EQ(events.size(), 3U) << "the note, the entry and the recurring entry";
  for (std::size_t i = 0; i < events.size(); ++i) {
    ASSERT_NE(events[i]->find("SUMMARY"), nullptr);
    const auto summary = testing::unescape_text(events[i]->find("SUMMARY")->value);
    ASSERT_TRUE(summary);
    const std::string& expected = i == 0 ? note : text;
    EXPECT_TRUE(*summary == expected)
        << "event " << i << ": " << summary->size() << " octets of the text's " << expected.size();
  }

  testing::MemorySource again(file);
  ByteReader again_reader(again);
  std::string one_by_one;
  ASSERT_TRUE(export_ics_events(again_reader, calendar, sound,
                                [&](std::string_view /*uid*/, std::string_view vevent, DayRange) {
                                  one_by_one += vevent;
                                }));
  const std::size_t first = ics.find("BEGIN:VEVENT\r\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_TRUE(ics.substr(first) == one_by_one + "END:VCALENDAR\r\n");
}

// A SUMMARY line of exactly 76 octets (68 characters of text) is one past
// what a line holds: the last octet begins a continuation, for a dated
// event (whose lines are built in place) and a recurring one (written
// through the writer's properties) alike; 67 characters fit.
TEST(EventWriter, ASummaryOneOctetTooLongIsFoldedOnEitherPath) {
  for (const std::size_t length : {std::size_t{67}, std::size_t{68}}) {
    const std::string dated(length, 'd');
    const std::string recurring(length, 'r');
    const std::string file =
        builder::AppointmentFileBuilder::file(
            {{.date = builder::date_bytes(2026y / December / 22),
              .entries = {{.hour = 9, .text = dated}}}},
            {{.hour = 8, .rule = builder::every_day_rule(), .text = recurring}})
            .bytes();
    const IcsCalendar calendar{"fold",
                               sys_seconds{},
                               {sys_days{2026y / December / 22}, sys_days{2026y / December / 22}}};
    testing::MemorySource source(file);
    ByteReader reader(source);
    std::string ics;
    ASSERT_TRUE(export_ics(reader, calendar, sound, [&](std::string_view bytes) { ics += bytes; }));
    for (const std::string& text : {dated, recurring}) {
      const std::string line =
          length == 68 ? "\r\nSUMMARY:" + text.substr(0, 67) + "\r\n " + text.substr(67) + "\r\n"
                       : "\r\nSUMMARY:" + text + "\r\n";
      EXPECT_NE(ics.find(line), std::string::npos) << length << " " << text[0] << "\n" << ics;
    }
  }
}

// An entry whose days take more than one event is each of them, in turn,
// every one its own UID (the entry's, with the event's place from 1) and
// naming the entry's; an entry of one event is its UID alone. A description
// by dates is an event for each of its days: no RDATE, which calcurse and
// ical2html ignore and ical.js reads without DTSTART's day.
TEST(EventWriter, EachEventOfARecurringEntryIsWrittenAndNamesTheEntry) {
  const RecurringEntry entry{.hour = 8, .rule = builder::every_day_rule(), .text = "Lunch"};
  const auto on = [](unsigned d) { return sys_days{2026y / December / day{d}}; };
  const Recurrence daily{.start = on(20), .rule = RecurrenceRule{}, .until = on(22)};
  const auto dates = [&](unsigned first, std::vector<unsigned> rest) {
    Recurrence recurrence{.start = on(first), .until = on(rest.empty() ? first : rest.back())};
    for (const unsigned d : rest) recurrence.rdates.push_back(on(d));
    return recurrence;
  };
  const struct {
    const char* name;
    std::vector<Recurrence> events;
    std::vector<unsigned> starts;  // each event's DTSTART, a day of December
    std::vector<bool> has_rule;
  } cases[] = {
      {"OneDay", {dates(1, {})}, {1}, {false}},
      {"OneRule", {daily}, {20}, {true}},
      {"ThreeDays", {dates(1, {}), dates(2, {}), dates(3, {})}, {1, 2, 3}, {false, false, false}},
      {"DatesAsDays", {dates(1, {3, 5})}, {1, 3, 5}, {false, false, false}},
      {"RuleThenDates", {daily, dates(1, {3})}, {20, 1, 3}, {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EachEvent each;
    EventWriter writer(sys_seconds{}, 1, nullptr, each.ics, each);
    writer.recurring(entry, c.events);
    UidStems stems;
    const std::string stem = stems.recurring(entry);
    const std::size_t count = c.starts.size();
    ASSERT_EQ(each.uids.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::string& event = each.events[k];
      const std::string date = "\r\nDTSTART:202612" + std::string(c.starts[k] < 10 ? "0" : "") +
                               std::to_string(c.starts[k]) + "T080000\r\n";
      EXPECT_NE(event.find(date), std::string::npos) << event;
      EXPECT_EQ(event.find("\r\nRDATE"), std::string::npos) << event;
      EXPECT_EQ(event.find("\r\nRRULE:") != std::string::npos, c.has_rule[k]) << event;
      if (count == 1) {
        EXPECT_EQ(each.uids[k], event_uid(stem));
        EXPECT_EQ(event.find("X-DOKET-ENTRY"), std::string::npos) << event;
      } else {
        EXPECT_EQ(each.uids[k], event_uid(stem, static_cast<int>(k + 1)));
        EXPECT_NE(event.find("\r\nX-DOKET-ENTRY:" + event_uid(stem) + "\r\n"), std::string::npos)
            << event;
      }
    }
  }
}

// In a zone every local time names it (DTSTART, EXDATE) and UNTIL is UTC;
// a note stays a date.
TEST(EventWriter, TimesInAZoneNameItsTzid) {
  const CalendarZone zone{"Test/Rule",
                          ZoneTimeline(parse_tzif(testing::tzif_bytes(testing::rule_zone())))};
  const auto on = [](unsigned d) { return sys_days{2026y / December / day{d}}; };
  EachEvent each;
  EventWriter writer(sys_seconds{}, 1, &zone, each.ics, each);
  writer.recurring(
      {.hour = 8, .rule = builder::every_day_rule(), .text = "Lunch"},
      {{.start = on(20), .rule = RecurrenceRule{}, .until = on(24), .exdates = {on(22)}}});
  writer.dated({.day = on(1), .hour = 9, .minute = 30, .text = "Meeting"});
  writer.dated({.day = on(1), .is_note = true, .text = "Rent"});
  ASSERT_EQ(each.events.size(), 3U);
  for (const std::string line : {"\r\nDTSTART;TZID=Test/Rule:20261220T080000\r\n",
                                 // 08:00 in standard time, +01:00.
                                 "\r\nRRULE:FREQ=DAILY;UNTIL=20261224T070000Z\r\n",
                                 "\r\nEXDATE;TZID=Test/Rule:20261222T080000\r\n"}) {
    EXPECT_NE(each.events[0].find(line), std::string::npos) << each.events[0];
  }
  EXPECT_NE(each.events[1].find("\r\nDTSTART;TZID=Test/Rule:20261201T093000\r\n"),
            std::string::npos)
      << each.events[1];
  EXPECT_NE(each.events[2].find("\r\nDTSTART;VALUE=DATE:20261201\r\n"), std::string::npos)
      << each.events[2];
}

}  // namespace
}  // namespace doket
