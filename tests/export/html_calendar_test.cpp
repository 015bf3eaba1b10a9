// The month calendar on files in memory, read back cell by cell: the grid of
// each month for either first weekday (month edges, leap years, a range
// over several months), each day's items against the agenda's, texts
// escaped, today's mark, and what a refused or damaged file gives.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "export/agenda.h"
#include "export/html_calendar.h"
#include "support/case_name.h"
#include "support/date_text.h"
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
using namespace std::chrono;

// What one export gave: the bool export_html returned, the bytes it handed on joined in order, and
// the message of each fault reported on the way. A damaged file can be accepted and still have
// faults, so the two are kept apart.
struct Page {
  bool accepted = false;
  std::string html;
  std::vector<std::string> faults;
};

// Runs export_html over a file held in memory. The sink appends each piece to page.html, so tests
// see the joined page and not how it was cut into pieces. Both lambdas refer to the local page and
// are called before it is returned.
Page page_of(const std::string& file, const HtmlCalendar& calendar) {
  testing::MemorySource source(file);
  ByteReader reader(source);
  Page page;
  FileReport report = testing::quiet_report();
  // Replaces the report's fault handler with one that collects messages, so a fault does not fail
  // the test by itself; tests that expect faults look at page.faults.
  report.fault = [&](const FileError& fault) { page.faults.emplace_back(fault.what()); };
  page.accepted =
      export_html(reader, calendar, report, [&](std::string_view bytes) { page.html += bytes; });
  return page;
}

// Both ends belong to the range: January 30 to March 2 takes in both of those days.
DayRange days_of(year_month_day first, year_month_day last) {
  return {sys_days{first}, sys_days{last}};
}

// ---------------------------------------------------------------------------
// The page read back: months, their weeks, each cell's date and items.

std::string unescaped(std::string text) {
  // "&amp;" must stay last. Were it replaced first, "&amp;lt;" would become "&lt;" and then "<",
  // although the page shows the reader "&lt;".
  static const std::vector<std::pair<std::string, std::string>> entities = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    // The search goes on after the character just put in, so a new "&" is not read again:
    // "&amp;amp;" becomes "&amp;" and stays so.
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + character.size())) {
      text.replace(at, entity.size(), character);
    }
  }
  return text;
}

// One <td> of the grid as months_of reads it. A cell without a <time> keeps date and number empty,
// and the tests tell blanks from days by that.
struct Cell {
  std::string kind;    // "blank", "day" or "outside", and " today"
  std::string date;    // ISO, from its <time>; empty for a blank
  std::string number;  // the day's number as shown
  // Set from aria-current="date", apart from the " today" in kind, so that a test can check that
  // the two marks agree.
  bool marked_current = false;
  // Its notes, then its appointments as "TIME TEXT", unescaped.
  std::vector<std::string> lines;
};

// One month's table. The rows are kept as found, with no check of their length, so a week of other
// than seven cells reaches the tests and fails there.
struct Month {
  std::string name;  // "February 2024"
  std::vector<std::string> weekdays;
  std::vector<std::vector<Cell>> weeks;
};

// Gives the first capture group of each match, in the order of the text, so the pattern needs one
// group around the part wanted.
std::vector<std::string> all_matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// Reads the page from the outside in: each month's table, its rows, each row's cells, then a
// cell's date and lines. The patterns follow the page's markup to the letter. Markup that differs
// is not matched and goes missing from the result, which the tests' counts and comparisons then
// show.
std::vector<Month> months_of(const std::string& html) {
  // [\s\S] is used because "." does not match a line break in this regex grammar. The "*?" stops
  // at the first </table>; a greedy match would run on to the last one and make one month of
  // several.
  static const std::regex table(R"re(<table class="month">([\s\S]*?)</table>)re");
  static const std::regex name(R"re(<th colspan="7" class="month-name">([^<]*) <span)re");
  static const std::regex weekday(R"re(<th class="weekday">([^<]*)</th>)re");
  // The <td must follow the <tr> at once, so the rows of <th> cells, the month's name and the
  // weekdays, are not taken for weeks.
  static const std::regex row(R"re(<tr>(<td[\s\S]*?)</tr>)re");
  // Group 1 is the whole class, group 2 is there just when the cell is marked as the current date,
  // and group 3 is the content.
  static const std::regex cell(R"re(<td class="([^"]*)"( aria-current="date")?>([\s\S]*?)</td>)re");
  static const std::regex date(
      R"re(<div class="date"><time datetime="([^"]*)">([^<]*)</time></div>)re");
  // Either a note, in group 1, or an appointment, with its time in group 2 and its text in group
  // 3. [^<]* admits no raw "<", so a text that was not escaped breaks the match and its line is
  // missing.
  static const std::regex line(
      R"re(<p class="note">([^<]*)</p>|<li><span class="time">([^<]*)</span> ([^<]*)</li>)re");
  std::vector<Month> months;
  for (const std::string& body : all_matches(html, table)) {
    Month month;
    std::smatch found;
    if (std::regex_search(body, found, name)) month.name = found[1];
    month.weekdays = all_matches(body, weekday);
    for (const std::string& week : all_matches(body, row)) {
      // The reference stays good through the inner loop, since the next week is added after it
      // ends.
      std::vector<Cell>& cells = month.weeks.emplace_back();
      for (auto it = std::sregex_iterator(week.begin(), week.end(), cell);
           it != std::sregex_iterator(); ++it) {
        Cell c{.kind = (*it)[1], .marked_current = (*it)[2].matched};
        // A named copy, because found and the line iterator below point into the string they
        // search and would dangle after a temporary.
        const std::string content = (*it)[3];
        // A blank cell has no date to find. Its date and number stay empty, which numbers_of shows
        // as "." and cells_by_date leaves out.
        if (std::regex_search(content, found, date)) {
          c.date = found[1];
          c.number = found[2];
        }
        for (auto l = std::sregex_iterator(content.begin(), content.end(), line);
             l != std::sregex_iterator(); ++l) {
          // Tests whether the note's group matched, not whether it is empty, so an empty note is
          // still a note. An appointment joins as "09:00 Kept"; its time is taken as the page
          // writes it.
          c.lines.push_back((*l)[1].matched ? unescaped((*l)[1])
                                            : (*l)[2].str() + " " + unescaped((*l)[3]));
        }
        cells.push_back(c);
      }
    }
    months.push_back(month);
  }
  return months;
}

// A week as its day numbers, "." for a cell of another month: ". . 1 2 3 4 5".
std::string numbers_of(const std::vector<Cell>& week) {
  std::string out;
  for (const Cell& c : week) out += (out.empty() ? "" : " ") + (c.number.empty() ? "." : c.number);
  return out;
}

// Leaves out blanks. The keys are ISO dates, whose text order is date order, so a loop over the
// map goes through the days in turn. A date shown twice takes one place, so size() counts
// different dates.
std::map<std::string, Cell> cells_by_date(const std::vector<Month>& months) {
  std::map<std::string, Cell> cells;
  for (const Month& month : months) {
    for (const auto& week : month.weeks) {
      for (const Cell& c : week) {
        if (!c.date.empty()) cells[c.date] = c;
      }
    }
  }
  return cells;
}

// A file with no dated records and no recurring entries, for the tests that look at the grid or
// the page around it.
const std::string empty_file = AppointmentFileBuilder::file({}, {}).bytes();

// ---------------------------------------------------------------------------
// The grid: a month's weeks from either first weekday.

struct GridCase {
  const char* name;
  year_month month;
  weekday week_start;
  std::size_t weeks;
  std::string first_week;
  std::string last_week;
  // GoogleTest prints a parameter through this, so a failing case is named and not dumped as
  // bytes.
  friend void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }
};

class MonthGrid : public ::testing::TestWithParam<GridCase> {};

// Exports just the one month and checks the headings, the number of rows, the first and last row,
// and then each cell in turn.
TEST_P(MonthGrid, PutsEachDayUnderItsWeekdayInWeeksFromTheFirstWeekday) {
  const GridCase& c = GetParam();
  // c.month / last is the month's last day whatever its length, so the range is the whole month in
  // leap years too.
  const DayRange month = days_of(c.month / 1, c.month / last);
  const Page page =
      page_of(empty_file, {.name = "grid", .range = month, .week_start = c.week_start});
  ASSERT_TRUE(page.accepted);
  const std::vector<Month> months = months_of(page.html);
  // An ASSERT and not an EXPECT, because months[0] is read next.
  ASSERT_EQ(months.size(), 1U);
  const Month& shown = months[0];
  const std::vector<std::string> from_monday = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                "Friday", "Saturday", "Sunday"};
  const std::vector<std::string> from_sunday = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
  EXPECT_EQ(shown.weekdays, c.week_start == Monday ? from_monday : from_sunday);
  ASSERT_EQ(shown.weeks.size(), c.weeks);
  // Blanks count as cells: a row at the month's edge is filled up to seven.
  for (const auto& week : shown.weeks) EXPECT_EQ(week.size(), 7U) << numbers_of(week);
  EXPECT_EQ(numbers_of(shown.weeks.front()), c.first_week);
  EXPECT_EQ(numbers_of(shown.weeks.back()), c.last_week);
  // Every day of the month once, in order, each with its own date.
  unsigned expected = 1;
  for (const auto& week : shown.weeks) {
    for (const Cell& cell : week) {
      // A cell with no number must be a blank and does not move the count on.
      if (cell.number.empty()) {
        EXPECT_EQ(cell.kind, "blank");
        continue;
      }
      // The number is shown without a leading zero, "1" and not "01", while the date beside it is
      // in full ISO form.
      EXPECT_EQ(cell.number, std::to_string(expected));
      EXPECT_EQ(cell.date, testing::date_text(sys_days{c.month / day{expected}}));
      ++expected;
    }
  }
  // The count ends one past the last day, so a month cut short fails here: February 2024 must end
  // at 29 + 1 = 30.
  EXPECT_EQ(expected, static_cast<unsigned>(year_month_day_last{c.month / last}.day()) + 1);
}

// Blanks before the first day and the month's length give the rows. August 2026 begins on a
// Saturday: five blanks from Monday and 31 days make 36 cells, so six rows. February 2100 begins
// on a Monday: no blanks and 28 days fill four rows exactly, and from Sunday one blank pushes the
// 28th into a fifth.
INSTANTIATE_TEST_SUITE_P(
    Months, MonthGrid,
    ::testing::Values(
        GridCase{"January1900FromMonday", 1900y / January, Monday, 5, "1 2 3 4 5 6 7",
                 "29 30 31 . . . ."},
        GridCase{"January1900FromSunday", 1900y / January, Sunday, 5, ". 1 2 3 4 5 6",
                 "28 29 30 31 . . ."},
        // 1900 and 2100 are not leap years, 2000 and 2024 are.
        GridCase{"February1900", 1900y / February, Monday, 5, ". . . 1 2 3 4", "26 27 28 . . . ."},
        GridCase{"February2000", 2000y / February, Sunday, 5, ". . 1 2 3 4 5", "27 28 29 . . . ."},
        GridCase{"February2024FromMonday", 2024y / February, Monday, 5, ". . . 1 2 3 4",
                 "26 27 28 29 . . ."},
        GridCase{"February2024FromSunday", 2024y / February, Sunday, 5, ". . . . 1 2 3",
                 "25 26 27 28 29 . ."},
        GridCase{"February2100FillsFourWeeks", 2100y / February, Monday, 4, "1 2 3 4 5 6 7",
                 "22 23 24 25 26 27 28"},
        GridCase{"February2100FromSunday", 2100y / February, Sunday, 5, ". 1 2 3 4 5 6",
                 "28 . . . . . ."},
        GridCase{"February2015FromSundayFillsFourWeeks", 2015y / February, Sunday, 4,
                 "1 2 3 4 5 6 7", "22 23 24 25 26 27 28"},
        GridCase{"February2015FromMondayStartsOnTheLastColumn", 2015y / February, Monday, 5,
                 ". . . . . . 1", "23 24 25 26 27 28 ."},
        GridCase{"August2026TakesSixWeeks", 2026y / August, Monday, 6, ". . . . . 1 2",
                 "31 . . . . . ."},
        GridCase{"August2026FromSunday", 2026y / August, Sunday, 6, ". . . . . . 1",
                 "30 31 . . . . ."},
        GridCase{"December2155TheFilesLastMonth", 2155y / December, Sunday, 5, ". 1 2 3 4 5 6",
                 "28 29 30 31 . . ."}),
    testing::CaseName{});

// TEST may share the name MonthGrid with the TEST_P fixture, because the parameterised cases run
// as the suite Months/MonthGrid.
TEST(MonthGrid, ARangeOverMonthsShowsEachMonthWholeWithTheDaysOutsideItGreyed) {
  // Every day has its appointment: only the range's days may show it.
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 1, 29}, .entries = {{.hour = 9, .text = "Before the range"}}},
           {.date = {126, 3, 3}, .entries = {{.hour = 9, .text = "After the range"}}}},
          {{.hour = 8, .rule = every_day_rule(), .text = "Daily"}})
          .bytes();
  // Begins and ends inside a month, so January and March each have days on both sides of the
  // range's edge.
  const DayRange range = days_of(2026y / January / 30, 2026y / March / 2);
  // week_start is left out, and the weeks of February checked below are those from Monday.
  const Page page = page_of(file, {.name = "range", .range = range});
  ASSERT_TRUE(page.accepted);
  const std::vector<Month> months = months_of(page.html);
  ASSERT_EQ(months.size(), 3U);
  EXPECT_EQ(months[0].name, "January 2026");
  EXPECT_EQ(months[1].name, "February 2026");
  EXPECT_EQ(months[2].name, "March 2026");
  // February 2026 begins on a Sunday, the last column from Monday.
  EXPECT_EQ(months[1].weeks.size(), 5U);
  EXPECT_EQ(numbers_of(months[1].weeks.front()), ". . . . . . 1");
  EXPECT_EQ(numbers_of(months[1].weeks.back()), "23 24 25 26 27 28 .");

  const std::map<std::string, Cell> cells = cells_by_date(months);
  // 90 cells: the two months the range only touches are shown whole, not cut at its edges.
  EXPECT_EQ(cells.size(), 31U + 28U + 31U) << "every day of the three months has a cell";
  for (const auto& [date, cell] : cells) {
    // Comparing the strings compares the dates, since ISO dates have a fixed width and run from
    // year to day.
    const bool inside = date >= "2026-01-30" && date <= "2026-03-02";
    EXPECT_EQ(cell.kind, inside ? "day" : "outside") << date;
    // An outside cell keeps its date but no lines. The daily entry falls on those days too, so
    // this shows that the range and not the rule decides.
    EXPECT_EQ(cell.lines,
              inside ? std::vector<std::string>{"08:00 Daily"} : std::vector<std::string>{})
        << date;
  }
}

// ---------------------------------------------------------------------------
// A day's cell: its items as the agenda lists them.

// The agenda of `range`, by ISO date: each day's lines after its heading,
// the tab after a time as a space.
std::map<std::string, std::vector<std::string>> agenda_of(const std::string& file, DayRange range) {
  testing::MemorySource source(file);
  ByteReader reader(source);
  // The agenda is read as UTF-8, the encoding of the page, so that the lines of both can be
  // compared as strings.
  testing::MemoryConsole console(TextRendering::utf8_glyphs);
  EXPECT_TRUE(print_agenda(reader, range, testing::quiet_report(), console));
  std::map<std::string, std::vector<std::string>> days;
  std::istringstream lines(console.output());
  std::string line;
  // The day that lines are being added to, or null between days. It points into the map, whose
  // elements do not move when others are added.
  std::vector<std::string>* current = nullptr;
  static const std::regex heading(R"re([A-Za-z]+day (\d{4}-\d\d-\d\d))re");
  std::smatch found;
  while (std::getline(lines, line)) {
    // An empty line ends a day, and a heading is looked for just after one or at the start. A note
    // that reads like a heading is therefore kept as an item of its day.
    if (line.empty()) {
      current = nullptr;
    } else if (current == nullptr && std::regex_match(line, found, heading)) {
      current = &days[found[1]];
    } else if (current != nullptr) {
      // Only the first tab is the one after the time; a line without a tab, such as a note, is
      // kept as it is.
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos) line[tab] = ' ';
      current->push_back(line);
    }
  }
  return days;
}

TEST(DayCell, HoldsTheDaysNotesAndAppointmentsAsTheAgendaListsThem) {
  // Equal times keep file order, dated before recurring; afternoon times in
  // 12-hour form; an hour the file holds out of range listed as it is; a
  // text cut to 39 characters; a weekday rule, which also passes Sundays.
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 22},
            .note = "Quarterly figures are due on Friday",
            .entries = {{.hour = 14, .minute = 15, .text = "Dentist, Dr. Hale"},
                        {.hour = 9, .minute = 30, .text = "Team meeting"},
                        {.hour = 8, .minute = 30, .text = "Equal time, dated"},
                        {.hour = -1, .text = "An hour before midnight"},
                        {.hour = 23,
                         .minute = 59,
                         .text = "A text longer than the thirty-nine characters kept"}}},
           {.date = {126, 12, 22}, .note = "A second note, from a second record"},
           {.date = {127, 1, 3}, .entries = {{.hour = 12, .text = "Lunch"}}},
           {.date = {126, 11, 29}, .note = "Before the range"}},
          {{.hour = 8, .minute = 30, .rule = every_day_rule(), .text = "Read the post"},
           {.hour = 17, .rule = testing::weekday_only(0x04, 1), .text = "Water the plants"},
           {.hour = 10, .rule = testing::monthly_on(15), .text = "Rent"}})
          .bytes();
  // Two whole months, so the page has no day outside the range, whose cell would be empty whatever
  // the agenda says.
  const DayRange range = days_of(2026y / December / 1, 2027y / January / 31);
  const auto agenda = agenda_of(file, range);
  // One day is written out by hand first. Without it, page and agenda could be wrong in the same
  // way and still agree below.
  ASSERT_EQ(agenda.at("2026-12-22"),
            (std::vector<std::string>{"Quarterly figures are due on Friday",
                                      "A second note, from a second record",
                                      "-1:00 An hour before midnight", "08:30 Equal time, dated",
                                      "08:30 Read the post", "09:30 Team meeting",
                                      "02:15p Dentist, Dr. Hale",
                                      "11:59p A text longer than the thirty-nine char"}))
      << "the agenda this test holds the page to";

  // The first weekday moves cells to other columns and must not change what a day holds.
  for (const weekday week_start : {Monday, Sunday}) {
    const Page page = page_of(file, {.name = "items", .range = range, .week_start = week_start});
    ASSERT_TRUE(page.accepted);
    const std::map<std::string, Cell> cells = cells_by_date(months_of(page.html));
    ASSERT_EQ(cells.size(), 62U);
    for (const auto& [date, cell] : cells) {
      // A day the agenda does not list must have an empty cell; skipping it would let the page
      // show items the agenda lacks.
      const auto listed = agenda.find(date);
      EXPECT_EQ(cell.lines, listed == agenda.end() ? std::vector<std::string>{} : listed->second)
          << date;
    }
  }
}

// ---------------------------------------------------------------------------
// Texts: code page 437 to UTF-8, and nothing a text holds read as markup.

struct TextCase {
  const char* name;
  std::string in_file;  // code page 437
  std::string shown;    // what the page must show
  std::string written;  // how the page must hold it
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class CellText : public ::testing::TestWithParam<TextCase> {};

// Puts one text in the three places the page shows text: a note, an appointment and the calendar's
// name. Each is checked as written, and the first two are also read back.
TEST_P(CellText, IsEscapedAndInUtf8) {
  const TextCase& c = GetParam();
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 22}, .note = c.in_file, .entries = {{.hour = 9, .text = c.in_file}}}},
          {})
          .bytes();
  // The name is passed as c.shown, already in UTF-8, while the file holds c.in_file in code page
  // 437. Both must end as the same c.written.
  const Page page = page_of(file, {.name = c.shown,
                                   .range = days_of(2026y / December / 22, 2026y / December / 22)});
  ASSERT_TRUE(page.accepted);
  const Cell cell = cells_by_date(months_of(page.html)).at("2026-12-22");
  EXPECT_EQ(cell.lines, (std::vector<std::string>{c.shown, "09:00 " + c.shown}));
  // Searches the page itself, because reading back is too forgiving: a quote left unescaped would
  // pass through unescaped() unchanged and compare equal.
  EXPECT_NE(page.html.find("<p class=\"note\">" + c.written + "</p>"), std::string::npos)
      << page.html;
  EXPECT_NE(page.html.find("<span class=\"time\">09:00</span> " + c.written + "</li>"),
            std::string::npos);
  // The calendar's name, in the title and atop each month.
  EXPECT_NE(page.html.find("<title>" + c.written + ": 2026-12-22 to 2026-12-22</title>"),
            std::string::npos);
  EXPECT_NE(page.html.find("<span class=\"calendar\">" + c.written + "</span>"), std::string::npos);
}

// The ampersand case holds "&amp;" as plain text, so its "&" must be escaped again. In the code
// page case the literal is split after \x9c, since the "5" that follows would otherwise be read as
// a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, CellText,
    ::testing::Values(TextCase{"Script", "<script>alert(1)</script>", "<script>alert(1)</script>",
                               "&lt;script&gt;alert(1)&lt;/script&gt;"},
                      TextCase{"Ampersand", "Tom & Jerry &amp;", "Tom & Jerry &amp;",
                               "Tom &amp; Jerry &amp;amp;"},
                      TextCase{"ClosesTheCell", "</td></tr><b id=\"x\">", "</td></tr><b id=\"x\">",
                               "&lt;/td&gt;&lt;/tr&gt;&lt;b id=&quot;x&quot;&gt;"},
                      TextCase{"Quotes", "it's \"on\"", "it's \"on\"", "it&#39;s &quot;on&quot;"},
                      TextCase{"CodePage437",
                               "Caf\x82 \x9c"
                               "5 \xab",
                               "Café £5 ½", "Café £5 ½"},
                      TextCase{"ControlBytesAsTheirGlyphs", "\x01\x1b[2J\x7f", "☺←[2J⌂", "☺←[2J⌂"}),
    testing::CaseName{});

TEST(HtmlPage, IsOnePageOfItsOwnThatFetchesAndRunsNothing) {
  const Page page = page_of(
      empty_file, {.name = "plain", .range = days_of(2026y / December / 1, 2027y / February / 28)});
  ASSERT_TRUE(page.accepted);
  // rfind with position 0 can match only at the start, so this asks whether the page begins with
  // the text.
  EXPECT_EQ(
      page.html.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0),
      0U);
  EXPECT_TRUE(page.html.ends_with("</body>\n</html>\n"));
  EXPECT_EQ(page.html.find('\r'), std::string::npos);
  // Markup and CSS that would load something or run a script; none may occur anywhere in the page,
  // its style included.
  for (const char* fetches :
       {"<script", "<link", "<img", "<iframe", "src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(page.html.find(fetches), std::string::npos) << fetches;
  }
  // The page's own content security policy, which tells the browser to load nothing by default.
  EXPECT_NE(page.html.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(page.html.find("prefers-color-scheme: dark"), std::string::npos);
  EXPECT_NE(page.html.find("@media print"), std::string::npos);
  EXPECT_EQ(months_of(page.html).size(), 3U);
}

// ---------------------------------------------------------------------------
// Today's mark.

TEST(TodaysCell, IsMarkedWhereTodayShowsAndNowhereElse) {
  // Touches December and January, so both are shown whole, with days outside the range at either
  // end.
  const DayRange range = days_of(2026y / December / 10, 2027y / January / 10);
  // The dates whose cells are marked for a given today. It returns a list, so a second marked cell
  // would show up as well as a missing one.
  const auto marked = [&](std::optional<sys_days> today) {
    const Page page = page_of(empty_file, {.name = "today", .range = range, .today = today});
    std::vector<std::string> dates;
    for (const auto& [date, cell] : cells_by_date(months_of(page.html))) {
      // The class holds the cell's kind first, as in "day today" or "outside today", so the mark
      // is looked for at its end.
      const bool has_class = cell.kind.ends_with(" today");
      EXPECT_EQ(has_class, cell.marked_current) << date;
      if (has_class) dates.push_back(date);
    }
    return dates;
  };
  EXPECT_EQ(marked(sys_days{2026y / December / 31}), std::vector<std::string>{"2026-12-31"});
  EXPECT_EQ(marked(sys_days{2027y / January / 10}), std::vector<std::string>{"2027-01-10"});
  EXPECT_EQ(marked(std::nullopt), std::vector<std::string>{});
  // A day of a month shown, outside the range: its cell shows, greyed, and
  // still tells the reader where today is.
  EXPECT_EQ(marked(sys_days{2026y / December / 9}), std::vector<std::string>{"2026-12-09"});
  // February is not among the months shown, so there is no cell to mark.
  EXPECT_EQ(marked(sys_days{2027y / February / 1}), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Files that are not sound.

TEST(HtmlPage, NothingForAFileThatIsNoAppointmentFile) {
  const Page page =
      page_of("not an appointment file at all",
              {.name = "x", .range = days_of(2026y / December / 1, 2026y / December / 31)});
  EXPECT_FALSE(page.accepted);
  // Refusal comes before any output: not even the head of a page has reached the sink.
  EXPECT_EQ(page.html, "");
  ASSERT_EQ(page.faults.size(), 1U);
}

TEST(HtmlPage, ACutFileGivesAWholePageOfWhatWasRead) {
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 22}, .entries = {{.hour = 9, .text = "Kept"}}},
           {.date = {126, 12, 23}, .entries = {{.hour = 10, .text = "Cut off"}}}},
          {{.hour = 8, .rule = every_day_rule(), .text = "Daily"}})
          .bytes();
  // Ends the file just where the text of the second appointment would begin, so that entry is
  // incomplete and what follows it is gone.
  const std::string cut = file.substr(0, file.find("Cut off"));
  const Page page =
      page_of(cut, {.name = "cut", .range = days_of(2026y / December / 1, 2026y / December / 31)});
  // Accepted although faults are reported: damage after a sound beginning does not refuse the
  // file.
  ASSERT_TRUE(page.accepted);
  EXPECT_FALSE(page.faults.empty());
  EXPECT_TRUE(page.html.ends_with("</body>\n</html>\n"));
  const std::map<std::string, Cell> cells = cells_by_date(months_of(page.html));
  // The grid comes from the range and not from the records, so the cut takes no day away.
  EXPECT_EQ(cells.size(), 31U);
  // "Daily" is missing here although its rule covers the day: the recurring entry was lost with
  // the end of the file.
  EXPECT_EQ(cells.at("2026-12-22").lines, std::vector<std::string>{"09:00 Kept"});
  // The entry without its text is dropped, not shown as a bare "10:00".
  EXPECT_EQ(cells.at("2026-12-23").lines, std::vector<std::string>{});
}

}  // namespace
}  // namespace doket
