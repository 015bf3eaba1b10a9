// The iCalendar export read back by an independent reader, libical: for
// every day of a window, the events libical expands onto that day must be
// exactly what doket lists and prints on that day.
#include <libical/ical.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "appointment_file_builder.h"
#include "driver/list_appointments.h"
#include "export/ics_export.h"
#include "export/ics_writer.h"
#include "export/recurrence.h"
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
using builder::DayRecordFields;
using builder::every_day_rule;
using builder::RecurringEntryFields;
using testing::range_only;
using testing::weekday_only;
using testing::with;
using namespace std::chrono;

// What shows on one day: notes, and entries as "HH:MM text", sorted.
struct DayShows {
  std::vector<std::string> notes;
  std::vector<std::string> entries;
  friend bool operator==(const DayShows&, const DayShows&) = default;
  friend std::ostream& operator<<(std::ostream& os, const DayShows& d) {
    for (const auto& n : d.notes) os << "[note] " << n << "; ";
    for (const auto& e : d.entries) os << e << "; ";
    return os;
  }
};

std::string hh_mm(int hour, int minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

// The first `count` UTF-8 characters of text.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// doket's output on `day`, UTF-8 rendering, read back into what it shows.
DayShows doket_on(const std::string& file, sys_days day) {
  testing::MemorySource source(file);
  ByteReader reader(source);
  testing::MemoryConsole console(TextRendering::utf8_glyphs);
  list_appointments(reader, year_month_day{day}, console,
                    {.fault = [](const FileError&) {}, .day_list_full = [](const DayListFull&) {}});
  std::string output = console.output();
  output = output.substr(output.find("Today is "));
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);  // the "Today is" line
  DayShows shows;
  while (std::getline(lines, line)) {
    if (line.size() >= 6 && line[2] == ':' && (line[5] == '\t' || line[5] == 'p')) {
      int hour = std::stoi(line.substr(0, 2));
      if (line[5] == 'p') hour += 12;
      shows.entries.push_back(hh_mm(hour, std::stoi(line.substr(3, 2))) + " " +
                              line.substr(line.find('\t') + 1));
    } else if (!line.empty() && line.find("DAMAGED") == std::string::npos) {
      shows.notes.push_back(line);
    }
  }
  std::sort(shows.entries.begin(), shows.entries.end());
  std::sort(shows.notes.begin(), shows.notes.end());
  return shows;
}

std::string export_of(const std::string& file, DayRange range) {
  testing::MemorySource source(file);
  ByteReader reader(source);
  std::string calendar;
  const FileReport report = testing::sound_file_report();
  EXPECT_TRUE(export_ics(reader, {"fixture", sys_seconds{}, range}, report,
                         [&](std::string_view bytes) { calendar += bytes; }));
  return calendar;
}

// Every day of the window with what libical expands onto it; entries' texts
// cut to doket's 39 characters.
std::map<sys_days, DayShows> libical_days(const std::string& calendar, sys_days first,
                                          sys_days last) {
  std::map<sys_days, DayShows> days;
  const std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> parsed{
      icalparser_parse_string(calendar.c_str()), icalcomponent_free};
  EXPECT_NE(parsed, nullptr);
  if (!parsed) return days;
  EXPECT_EQ(icalcomponent_count_errors(parsed.get()), 0);
  struct Event {
    std::map<sys_days, DayShows>* days;
    bool all_day;
    std::string summary;
  };
  for (icalcomponent* event =
           icalcomponent_get_first_component(parsed.get(), ICAL_VEVENT_COMPONENT);
       event != nullptr;
       event = icalcomponent_get_next_component(parsed.get(), ICAL_VEVENT_COMPONENT)) {
    Event seen{&days, icalcomponent_get_dtstart(event).is_date == 1,
               icalcomponent_get_summary(event)};
    if (seen.all_day) {
      // A day note lasts its day, no more.
      const auto day_of = [](icaltimetype t) {
        return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} /
                        day{static_cast<unsigned>(t.day)}};
      };
      EXPECT_EQ(day_of(icalcomponent_get_dtend(event)) - day_of(icalcomponent_get_dtstart(event)),
                std::chrono::days{1})
          << seen.summary;
    }
    const std::string from = testing::date_value(first) + "T000000";
    const std::string to = testing::date_value(last + std::chrono::days{1}) + "T000000";
    icalcomponent_foreach_recurrence(
        event, icaltime_from_string(from.c_str()), icaltime_from_string(to.c_str()),
        [](icalcomponent*, icaltime_span* span, void* data) {
          auto& e = *static_cast<Event*>(data);
          // Floating times come back as if they were UTC.
          const sys_seconds start{seconds{span->start}};
          const sys_days day = floor<std::chrono::days>(start);
          DayShows& shows = (*e.days)[day];
          if (e.all_day) {
            shows.notes.push_back(e.summary);
          } else {
            const hh_mm_ss time{start - day};
            shows.entries.push_back(hh_mm(static_cast<int>(time.hours().count()),
                                          static_cast<int>(time.minutes().count())) +
                                    " " + first_characters(e.summary, 39));
          }
        },
        &seen);
  }
  for (auto& [day, shows] : days) {
    std::sort(shows.entries.begin(), shows.entries.end());
    std::sort(shows.notes.begin(), shows.notes.end());
  }
  return days;
}

// Forms every calendar in use reads: no RDATE (calcurse and ical2html read
// none, ical.js leaves out DTSTART's day beside one), and no event lists
// more than max_listed_days values as EXDATEs.
void expect_forms_every_client_reads(const std::string& calendar) {
  const std::optional<testing::Component> parsed = testing::parse_calendar(calendar);
  ASSERT_TRUE(parsed);
  for (const testing::Component* event : parsed->all("VEVENT")) {
    std::size_t exdates = 0;
    for (const testing::Property& property : event->properties) {
      EXPECT_NE(property.name, "RDATE") << event->find("UID")->value;
      if (property.name == "EXDATE") {
        exdates += 1 + static_cast<std::size_t>(std::count(property.value.begin(),
                                                           property.value.end(), ','));
      }
    }
    EXPECT_LE(exdates, max_listed_days) << event->find("UID")->value;
  }
}

// Exports `range` of the file and compares each day of [first, last].
void expect_round_trip(const std::string& file, DayRange range, sys_days first, sys_days last) {
  const std::string calendar = export_of(file, range);
  expect_forms_every_client_reads(calendar);
  const std::map<sys_days, DayShows> exported = libical_days(calendar, first, last);
  int wrong_days = 0;
  for (sys_days day = first; day <= last; day += days{1}) {
    const auto found = exported.find(day);
    const DayShows from_export = found == exported.end() ? DayShows{} : found->second;
    const DayShows from_doket = doket_on(file, day);
    if (from_export != from_doket && ++wrong_days <= 5) {
      ADD_FAILURE() << iso_date(day) << ": exported " << from_export << "\n  doket lists "
                    << from_doket;
    }
  }
  EXPECT_EQ(wrong_days, 0);
}

struct RuleShape {
  const char* name;
  RecurringRule rule;
  friend void PrintTo(const RuleShape& c, std::ostream* os) { *os << c.name; }
};

struct Window {
  const char* name;
  sys_days first;
  sys_days last;
};

class RecurringRoundTrip : public ::testing::TestWithParam<std::tuple<RuleShape, Window>> {};

TEST_P(RecurringRoundTrip, LibicalExpandsTheExportToDoketsListingOfEachDay) {
  const auto& [shape, window] = GetParam();
  const std::string file =
      AppointmentFileBuilder::file(
          {}, {{.hour = 9, .minute = 30, .rule = shape.rule, .text = "rule, with; a \\ comma"}})
          .bytes();
  // The export covers the window only: a rule that no RRULE fits has an
  // event for each day.
  expect_round_trip(file, {window.first, window.last}, window.first, window.last);
}

const std::vector<RuleShape> rule_shapes = {
    {"EveryDay", every_day_rule()},
    {"Monday", weekday_only(0x01, 1)},
    {"MondayWednesdayFriday", weekday_only(0x2A, 0)},
    // 6 is 110b: the weekdays whose bits it holds, 0, 2, 4 and 6.
    {"SundayTuesdayThursdaySaturday", weekday_only(0x06, 1)},
    {"WeekdaysFromWeek2", weekday_only(0x7F, 2)},
    {"MondayFromWeek3", weekday_only(0x01, 3)},
    {"FridayFromWeek4", weekday_only(0x05, 4)},
    {"AnyDayFromWeek5", weekday_only(0x7F, 5)},
    {"Week6Never", weekday_only(0x7F, 6)},
    {"NegativeWeek", weekday_only(0x03, 0x80)},
    {"DayOfMonth15",
     range_only([](RecurringRule& r) { r.day_pattern = 15, r.first_day = 15, r.last_day = 15; })},
    {"DayOfMonth31", range_only([](RecurringRule& r) { r.day_pattern = 31, r.first_day = 31; })},
    {"Yearly14March", range_only([](RecurringRule& r) {
       r.month_pattern = 3, r.first_month = 3, r.last_month = 3;
       r.day_pattern = 14, r.first_day = 14, r.last_day = 14;
     })},
    {"Yearly29February", range_only([](RecurringRule& r) {
       r.month_pattern = 2, r.first_month = 2, r.last_month = 2;
       r.day_pattern = 29, r.first_day = 29, r.last_day = 29;
     })},
    {"MonthPattern0Ch", with(every_day_rule(), [](RecurringRule& r) { r.month_pattern = 0x0C; })},
    {"DayPattern5", range_only([](RecurringRule& r) { r.day_pattern = 5; })},
    {"YearPattern", range_only([](RecurringRule& r) { r.year_pattern = 0x7E; })},
    {"RangeOfYears2027To2028",
     range_only([](RecurringRule& r) { r.first_year = 127, r.last_year = 128; })},
    {"FromYear2028", range_only([](RecurringRule& r) { r.first_year = 128; })},
    {"FromYear2154", range_only([](RecurringRule& r) { r.first_year = 254; })},
    // A first year of FFh is no start: it passes every year, 2155 too.
    {"FirstYearFFh", range_only([](RecurringRule& r) { r.first_year = 0xFF; })},
    {"MonthAndDayBounds", range_only([](RecurringRule& r) {
       r.first_month = 3, r.last_month = 10, r.first_day = 10, r.last_day = 20;
     })},
    {"InRangeWithMondayPattern",
     with(every_day_rule(),
          [](RecurringRule& r) { r.first_month = 6, r.last_month = 6, r.weekday_pattern = 0x01; })},
    {"AcrossTheNewYear", range_only([](RecurringRule& r) {
       r.first_month = 11, r.last_month = 2, r.first_day = 15, r.last_day = 10;
     })},
    {"SecondOfTheMonthByWeekNumber", range_only([](RecurringRule& r) { r.day_pattern = 2; })},
    // The 4th of January to November by the date range, the 21st on of every
    // month by the week number: one rule for both, each December's 4th an
    // EXDATE.
    {"FourthButInDecemberAndFromThe21st",
     with(every_day_rule(), [](RecurringRule& r) { r.last_month = 11, r.day_pattern = 4; })},
};

// Rules whose two halves no one RRULE describes.
const std::vector<RuleShape> union_shapes = {
    // The 3rd by the date range, and Sundays from the 14th on (week 3) by
    // the weekday rule.
    {"ThirdAndSundaysFromThe14th",
     range_only([](RecurringRule& r) { r.day_pattern = 3, r.first_day = 3, r.last_day = 3; })},
    // The 14th by the date range; every Sunday by the weekday rule (a week
    // number below 1), those that are the 14th too among them.
    {"FourteenthAndEverySunday",
     range_only([](RecurringRule& r) { r.day_pattern = 0x8E, r.first_day = 14, r.last_day = 14; })},
    // Every day of the years whose byte is even: an RRULE for each.
    {"EveryDayOfTheEvenYears",
     range_only([](RecurringRule& r) { r.year_pattern = 0xFE, r.weekday_pattern = 0x7F; })},
};

std::string shape_in_window(const ::testing::TestParamInfo<std::tuple<RuleShape, Window>>& test) {
  return std::string(std::get<0>(test.param).name) + "In" + std::get<1>(test.param).name;
}

const Window five_years{"2025To2029", sys_days{2025y / January / 1},
                        sys_days{2029y / December / 31}};

INSTANTIATE_TEST_SUITE_P(
    Shapes, RecurringRoundTrip,
    ::testing::Combine(::testing::ValuesIn(rule_shapes),
                       ::testing::Values(five_years,
                                         Window{"2152To2155", sys_days{2152y / January / 1},
                                                sys_days{2155y / December / 31}})),
    shape_in_window);

INSTANTIATE_TEST_SUITE_P(
    Unions, RecurringRoundTrip,
    ::testing::Combine(::testing::ValuesIn(union_shapes),
                       ::testing::Values(five_years,
                                         Window{"1900To2155", file_days.first, file_days.last})),
    shape_in_window);

TEST(DatedRoundTrip, NotesAndEntriesOfEveryRecordOnTheirDays) {
  const std::string long_text = std::string(50, 'x') + ", past 39";
  AppointmentFileBuilder file;
  file.header()
      .day({.date = {126, 12, 22},
            .note = "Quarterly figures, due",
            .entries = {{.hour = 14, .minute = 15, .text = "Dentist; Dr. Hale"},
                        {.flags = 0x91, .hour = 9, .minute = 30, .text = "Team \x82l\x82ve"},
                        {.hour = 9, .minute = 30, .text = "Same time"},
                        {.hour = 10, .text = ""}}})
      .day({.date = {126, 12, 23}, .note = "", .entries = {{.hour = 0, .text = long_text}}})
      .day({.date = {126, 12, 22},
            .note = "Second record",
            .entries = {{.hour = 23, .minute = 59, .text = "Late"}}})
      .day({.date = {128, 2, 29}, .entries = {{.hour = 12, .text = "Leap day"}}})
      .day({.date = {126, 2, 30}, .note = "No such day", .entries = {{.hour = 8, .text = "never"}}})
      .day({.date = {126, 12, 24}, .entries = {{.hour = 7, .text = "Kept"}}})
      .end_marker()
      .recurring({{.hour = 8, .rule = every_day_rule(), .text = "Daily"},
                  {.hour = 9, .minute = 30, .rule = weekday_only(0x02, 1), .text = "Tuesdays"}});
  expect_round_trip(file.bytes(), file_days, sys_days{2026y / December / 1},
                    sys_days{2028y / March / 31});
}

// The whole file's export, as doket-export writes it by default, at both
// ends of the years a file can hold.
TEST(WholeFileRoundTrip, FirstAndLastYearsOfTheFile) {
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {0, 1, 1}, .note = "First day", .entries = {{.hour = 6, .text = "Early"}}},
           {.date = {255, 12, 31}, .entries = {{.hour = 23, .minute = 59, .text = "Last"}}}},
          {{.hour = 8, .rule = every_day_rule(), .text = "Daily"},
           {.hour = 17, .rule = weekday_only(0x06, 1), .text = "Weekly"},
           {.hour = 9,
            .rule = range_only([](RecurringRule& r) { r.day_pattern = 31, r.first_day = 31; }),
            .text = "Monthly"}})
          .bytes();
  expect_round_trip(file, file_days, sys_days{1900y / January / 1}, sys_days{1901y / June / 30});
  expect_round_trip(file, file_days, sys_days{2154y / July / 1}, sys_days{2155y / December / 31});
}

}  // namespace
}  // namespace doket
