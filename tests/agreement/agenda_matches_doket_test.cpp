// The text agenda against doket's own listing: each day's block is what
// doket lists on that day, for a week of everything doket shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "appointment_file_builder.h"
#include "driver/list_appointments.h"
#include "export/agenda.h"
#include "support/case_name.h"
#include "support/date_text.h"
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
using testing::date_text;
using testing::monthly_on;
using testing::weekday_only;
using testing::with;
using namespace std::chrono;

// doket's listing on `day` without its frame: the notes and the entries'
// lines, in order. The weekday's name comes from its "Today is" line.
std::vector<std::string> doket_listing(const std::string& file, sys_days day,
                                       TextRendering rendering, std::string& weekday) {
  // Each call reads the file from its start with a source, reader and console of its own, so
  // neither position nor output carries over from one day to the next.
  testing::MemorySource source(file);
  ByteReader reader(source);
  testing::MemoryConsole console(rendering);
  // A reported fault or an overfull day list fails the test without stopping it, so week_file must
  // hold nothing that doket reports as either.
  list_appointments(
      reader, year_month_day{day}, console,
      {.fault = [](const FileError& fault) { ADD_FAILURE() << fault.what(); },
       .day_list_full = [](const DayListFull& full) { ADD_FAILURE() << full.message(); }});
  const std::string& output = console.output();
  // If the output lacks this line, find gives npos and substr throws std::out_of_range: a listing
  // that never got that far cannot pass for a day with nothing on it.
  std::istringstream lines(output.substr(output.find("Today is ")));
  std::string line;
  std::getline(lines, line);
  std::istringstream words(line);
  std::string today_word, is_word;
  words >> today_word >> is_word >> weekday;
  std::vector<std::string> listing;
  while (std::getline(lines, line)) {
    // doket prints an empty note as an empty line; the agenda leaves it out.
    if (line.empty() || line.starts_with(" More Appointments")) continue;
    // getline has taken the line's end off; the test puts it back when it joins the blocks.
    listing.push_back(line);
  }
  return listing;
}

// A week of everything doket shows, odd hours included, with records on
// the days around it.
std::string week_file(sys_days first) {
  // Dates count from the week's first day, so the same records fit each week under test; -1 and 7
  // are the days just outside it.
  const auto on = [&](int offset) { return date_bytes(year_month_day{first + days{offset}}); };
  std::vector<builder::DatedEntryFields> many;
  // Sixteen entries share the hours 6 to 10 and stand in the file out of order: 16 gives 7, 15
  // gives 6, 14 gives 10. Three or four fall on each hour, so the order among equal times is
  // compared too.
  for (int i = 16; i >= 1; --i) {
    many.push_back({.hour = static_cast<std::int8_t>(6 + i % 5),
                    .text = "Entry " + std::to_string(i)});
  }
  // Only the year byte is used, for the 30 February record: `on` counts real days and can never
  // give that date.
  const DateBytes year_of_week = on(0);
  // The first day has two records with another between them, and the day at offset 2 has none,
  // which leaves it to the recurring entries. In the text of 37 x's, doket's cut at 39 characters
  // falls between the second and third 82h.
  return AppointmentFileBuilder::file(
             {{.date = on(-1),
               .note = "The day before",
               .entries = {{.hour = 9, .text = "Not in the week"}}},
              {.date = on(0),
               .note = "First day, with a comma",
               .entries = {{.hour = 14, .minute = 15, .text = "Dentist, Dr. H\x82le"},
                           {.hour = 9, .minute = 30, .text = "Team"},
                           {.flags = 0x91, .hour = 9, .minute = 30, .text = "Same time, second"},
                           {.hour = 10, .text = ""}}},
              {.date = {year_of_week.year, 2, 30},
               .note = "No such day",
               .entries = {{.hour = 8, .text = "Never"}}},
              {.date = on(0), .note = "", .entries = {{.hour = 23, .minute = 59, .text = "Late"}}},
              {.date = on(1), .entries = many},
              {.date = on(3),
               .note = "\x1b[2J\x07 \xB0\xB1\xB2",
               .entries = {{.hour = 8, .text = std::string(37, 'x') + "\x82\x82\x82 cut here"}}},
              {.date = on(4),
               .entries = {{.hour = 13, .text = "One in the afternoon"},
                           {.hour = 12, .minute = 59, .text = "Twelve fifty-nine"},
                           {.hour = 12, .text = "Noon"},
                           {.hour = 0, .text = "Midnight"}}},
              {.date = on(5),
               .entries = {{.hour = 25, .text = "Impossible hour 25:00"},
                           {.hour = 8, .minute = 60, .text = "Minute 60"},
                           {.hour = -1, .text = "Hour -1"},
                           {.hour = 9, .text = "Between them"}}},
              {.date = on(6), .note = "Only a note"},
              {.date = on(7), .entries = {{.hour = 9, .text = "The day after"}}}},
             {{.hour = 8, .rule = every_day_rule(), .text = "Daily, every day"},
              {.hour = 9,
               .minute = 30,
               .rule = weekday_only(0x02, 1),
               .text = "Recurring at half past nine"},
              {.hour = 12, .rule = monthly_on(29), .text = "On the 29th"},
              {.hour = 18, .rule = monthly_on(31), .text = "On the 31st"},
              {.hour = 24, .rule = every_day_rule(), .text = "Daily at hour 24"}})
      .bytes();
}

// The name becomes part of a test name, so it may hold only letters, digits and underscores. The
// week may start on any weekday.
struct Week {
  const char* name;
  sys_days first;
};

class AgendaWeek : public ::testing::TestWithParam<std::tuple<Week, TextRendering>> {};

// The expected agenda is joined from seven separate listings, then compared with what one
// print_agenda call writes for the same bytes and rendering.
TEST_P(AgendaWeek, EachDayIsDoketsListingOfThatDay) {
  const auto& [week, rendering] = GetParam();
  const std::string file = week_file(week.first);
  std::string expected;
  // Both ends count: first + 6 is the seventh day, and print_agenda gets the same two dates.
  for (sys_days day = week.first; day <= week.first + days{6}; day += days{1}) {
    std::string weekday;
    const std::vector<std::string> listing = doket_listing(file, day, rendering, weekday);
    // A day that lists nothing gets no heading either.
    if (listing.empty()) continue;
    // The blank line goes before a block, and only once there is text, so days left out at the
    // start cause no leading blank line.
    if (!expected.empty()) expected += "\n";
    expected += weekday + " " + date_text(day) + "\n";
    for (const std::string& line : listing) expected += line + "\n";
  }

  testing::MemorySource source(file);
  ByteReader reader(source);
  testing::MemoryConsole console(rendering);
  const FileReport report = testing::sound_file_report();
  // EXPECT rather than ASSERT, so the text is still compared when the call returns false.
  EXPECT_TRUE(print_agenda(reader, {week.first, week.first + days{6}}, report, console));
  EXPECT_EQ(console.output(), expected);
}

// The weeks also decide which monthly rules come up: 26 February to 3 March 2028 holds a 29th, 28
// December to 3 January a 29th and a 31st, 1 to 7 January neither.
INSTANTIATE_TEST_SUITE_P(
    Weeks, AgendaWeek,
    ::testing::Combine(::testing::Values(Week{"AcrossALeapDay", sys_days{2028y / February / 26}},
                                         Week{"AcrossTheNewYear", sys_days{2026y / December / 28}},
                                         Week{"FirstOfTheFile", sys_days{1900y / January / 1}},
                                         Week{"LastOfTheFile", sys_days{2155y / December / 25}}),
                       ::testing::Values(TextRendering::bytes, TextRendering::utf8_glyphs)),
    [](const auto& test) {
      // Week and rendering together keep the names unique, as in AcrossALeapDayAsBytes.
      return std::string(std::get<0>(test.param).name) +
             (std::get<1>(test.param) == TextRendering::bytes ? "AsBytes" : "AsUtf8");
    });

// ---------------------------------------------------------------------------
}  // namespace
}  // namespace doket
