/*
 * Checks how a day's list is filled, sorted and printed, by adding entries to a DayList and
 * comparing either the entries or the text that print_day_list writes to a console held in memory.
 * Most tests of printed text go through listing(); the paging tests compare that text with
 * expected_pages(), which builds the same output on its own. Sorting is a separate step:
 * print_day_list takes the list as const, so the tests of order call sort_day_list before they
 * look at the result.
 */
#include "schedule/day_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "appointment_file_builder.h"
#include "support/case_name.h"
#include "support/memory_console.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using testing::MemoryConsole;

std::string listing(const DayList& list) {
  MemoryConsole console;
  print_day_list(list, console);
  return console.output();
}

TEST(SortDayList, AscendingByHourThenMinute) {
  DayList list;
  list.add_entry(14, 0, "afternoon");
  list.add_entry(9, 30, "half past nine");
  list.add_entry(9, 15, "quarter past nine");
  sort_day_list(list);
  EXPECT_EQ(listing(list),
            "\n09:15\tquarter past nine\n09:30\thalf past nine\n02:00p\tafternoon\n");
}

TEST(SortDayList, EqualTimesKeepTheOrderAppended) {
  DayList list;
  list.add_entry(10, 0, "dated");
  list.add_entry(8, 0, "early");
  list.add_entry(10, 0, "recurring");
  list.add_entry(10, 0, "second recurring");
  sort_day_list(list);
  EXPECT_EQ(listing(list),
            "\n08:00\tearly\n10:00\tdated\n10:00\trecurring\n10:00\tsecond recurring\n");
}

// Hours and minutes are signed bytes. Read as unsigned, -3 would be 253 and sort last, and minute
// -5 would come after minute 0 of the same hour.
TEST(SortDayList, ComparesSigned) {
  DayList list;
  list.add_entry(1, 0, "one");
  list.add_entry(-3, 0, "negative hour");
  list.add_entry(1, -5, "negative minute");
  sort_day_list(list);
  EXPECT_EQ(listing(list), "\n-3:00\tnegative hour\n01:-5\tnegative minute\n01:00\tone\n");
}

// The extremes show that the hour decides before the minute, whatever the minute is. A comparison
// by subtraction within a byte would go wrong here: 127 minus -128 is 255, more than a signed byte
// holds.
TEST(SortDayList, ComparesSignedAcrossTheWholeRange) {
  DayList list;
  list.add_entry(127, 127, "last");
  list.add_entry(0, 0, "zero");
  list.add_entry(-128, 127, "first hour, last minute");
  list.add_entry(127, -128, "last hour, first minute");
  list.add_entry(-1, -1, "minus one");
  list.add_entry(-128, -128, "first");
  sort_day_list(list);
  std::vector<std::string_view> texts;
  for (const DayEntry& entry : list.entries()) texts.push_back(entry.text());
  EXPECT_EQ(texts, (std::vector<std::string_view>{"first", "first hour, last minute", "minus one",
                                                  "zero", "last hour, first minute", "last"}));
}

// Many entries on few times, in an order whose permutation has long and
// short cycles: the sort agrees with std::stable_sort on every one.
TEST(SortDayList, AgreesWithAStableSortOnManyEqualTimes) {
  DayList list;
  std::vector<std::tuple<int, int, int>> expected;  // hour, minute, position appended
  // A fixed start gives the same entries on every run, and unsigned arithmetic wraps without
  // undefined behaviour.
  unsigned state = 12345;
  for (int i = 0; i < 5000; ++i) {
    state = state * 1103515245 + 12345;
    // The shift leaves at most 16 bits, so the int is not negative and the hour falls in -3 to 3.
    // With minutes 0 to 2 that makes 21 different times for 5000 entries, so ties are plentiful.
    const auto hour = static_cast<std::int8_t>(static_cast<int>(state >> 16) % 7 - 3);
    const auto minute = static_cast<std::int8_t>(static_cast<int>(state >> 8) % 3);
    // The text is the position appended, which tells entries of equal time apart in the comparison
    // below.
    list.add_entry(hour, minute, std::to_string(i));
    expected.emplace_back(hour, minute, i);
  }
  // The position is left out of the comparison, so that ties are settled by the stability of the
  // sort alone.
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  sort_day_list(list);
  ASSERT_EQ(list.entries().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const DayEntry& entry = list.entries()[i];
    ASSERT_EQ(entry.text(), std::to_string(std::get<2>(expected[i]))) << "at " << i;
    ASSERT_EQ(entry.hour, std::get<0>(expected[i])) << "at " << i;
    ASSERT_EQ(entry.minute, std::get<1>(expected[i])) << "at " << i;
  }
}

// One time and the line it must print as, without the newline that opens a listing; the test puts
// that in front.
struct TimeCase {
  const char* name;
  std::int8_t hour;
  std::int8_t minute;
  const char* line;
  friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }
};

class TimeForm : public ::testing::TestWithParam<TimeCase> {};

// Hours above 12 lose 12 and gain the p: 13 prints as 01, 24 as 12 and 127 as 115. Hour 12 has no
// mark, hour 0 stays 00, and negative numbers print with their sign.
TEST_P(TimeForm, TwelveHourFormWithPMark) {
  DayList list;
  list.add_entry(GetParam().hour, GetParam().minute, "x");
  EXPECT_EQ(listing(list), std::string("\n") + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Times, TimeForm,
                         ::testing::Values(TimeCase{"Midnight", 0, 15, "00:15\tx\n"},
                                           TimeCase{"Morning", 9, 5, "09:05\tx\n"},
                                           TimeCase{"Noon", 12, 30, "12:30\tx\n"},
                                           TimeCase{"Afternoon", 13, 5, "01:05p\tx\n"},
                                           TimeCase{"LastMinute", 23, 59, "11:59p\tx\n"},
                                           // What a damaged file may hold.
                                           TimeCase{"Hour24", 24, 0, "12:00p\tx\n"},
                                           TimeCase{"Hour127", 127, 99, "115:99p\tx\n"},
                                           TimeCase{"NegativeHour", -1, 7, "-1:07\tx\n"},
                                           TimeCase{"Negative128", -128, -128, "-128:-128\tx\n"}),
                         testing::CaseName{});

TEST(DayList, TextsAreCutTo39Characters) {
  DayList list;
  // 42 characters go in; the last three are dropped and the entry is still added.
  list.add_entry(8, 0, std::string(39, 'a') + "bcd");
  ASSERT_EQ(list.entries().size(), 1U);
  EXPECT_EQ(list.entries()[0].text(), std::string(39, 'a'));
}

TEST(DayList, GrowsPastAHundredEntries) {
  DayList list;
  for (int i = 0; i < 250; ++i) list.add_entry(static_cast<std::int8_t>(i % 24), 0, "x");
  EXPECT_EQ(list.entries().size(), 250U);
}

// A full day is said with its date and the bound, and where it filled; it
// is no fault of the file, whose messages say "damaged at byte N".
TEST(DayListFull, SaysTheDayAndTheBoundAndWhereTheListFilled) {
  using namespace std::chrono;
  const DayListFull full{sys_days{2026y / December / 22}, 90};
  EXPECT_EQ(full.message(),
            "more than 1048576 appointments on 2026-12-22; only the first 1048576 are kept");
  EXPECT_EQ(full.offset, 90U);
}

// A list filled exactly to its bound has not overflowed; only the first refused entry changes
// that.
TEST(DayList, KeepsTheFirstEntriesUpToItsBoundAndRefusesTheRest) {
  DayList list;
  std::size_t refused = 0;
  for (std::size_t i = 0; i < DayList::max_entries; ++i) {
    if (!list.add_entry(8, 0, i + 1 == DayList::max_entries ? "last kept" : "kept")) ++refused;
  }
  EXPECT_EQ(refused, 0U);
  EXPECT_FALSE(list.overflowed());
  EXPECT_EQ(list.filled_at(), 0U);
  // Five refusals at different offsets: filled_at() must stay at the first, 1000, and not follow
  // the later ones.
  for (std::uint64_t offset = 1000; offset < 1005; ++offset) {
    EXPECT_FALSE(list.add_entry(7, 0, "past the bound", offset));
  }
  EXPECT_TRUE(list.overflowed());
  EXPECT_EQ(list.filled_at(), 1000U) << "where the first entry refused starts";
  ASSERT_EQ(list.entries().size(), DayList::max_entries);
  EXPECT_EQ(list.entries().back().text(), "last kept");
}

constexpr std::string_view page_break =
    "\n More Appointments Press Return to Continue<key><clear>\n\n\n\n";
// Standard input at its end: the same bytes, but the screen is not cleared.
constexpr std::string_view page_break_without_key =
    "\n More Appointments Press Return to Continue<no key>\n\n\n\n";

// The listing of `count` entries at 08:00 numbered from 1, as it must print
// when standard input holds `keys` keys.
std::string expected_pages(int count, int keys = 1000) {
  std::string out = "\n";
  for (int i = 1; i <= count; ++i) {
    // The break stands before the entry, and i / 15 is its number. With one key, entry 15 gets
    // break 1 with a key, and entry 30 gets break 2 without.
    if (i % 15 == 0) out += i / 15 <= keys ? page_break : page_break_without_key;
    out += "08:00\t#" + std::to_string(i) + "\n";
  }
  return out;
}

class Paging : public ::testing::TestWithParam<int> {};

TEST_P(Paging, PausesBeforeEveryFifteenthEntry) {
  DayList list;
  for (int i = 1; i <= GetParam(); ++i) list.add_entry(8, 0, "#" + std::to_string(i));
  const std::string out = listing(list);
  EXPECT_EQ(out, expected_pages(GetParam()));

  std::size_t pauses = 0;
  for (auto at = out.find(page_break); at != std::string::npos; at = out.find(page_break, at + 1)) {
    ++pauses;
  }
  // Whole division gives the breaks: 14 entries have none, 15 and 29 have one, 45 have three. A
  // list that ends on a multiple of 15 still pauses before its last entry.
  EXPECT_EQ(pauses, static_cast<std::size_t>(GetParam() / 15));
}

INSTANTIATE_TEST_SUITE_P(Counts, Paging, ::testing::Values(0, 1, 14, 15, 16, 29, 30, 45));

class PagingAtTheEndOfInput : public ::testing::TestWithParam<int> {};

// Three page breaks; standard input runs out after GetParam() keys, and from
// then on no page break clears the screen.
TEST_P(PagingAtTheEndOfInput, ClearsOnlyAfterAKeyWasRead) {
  DayList list;
  for (int i = 1; i <= 45; ++i) list.add_entry(8, 0, "#" + std::to_string(i));
  MemoryConsole console(TextRendering::bytes, static_cast<std::size_t>(GetParam()));
  print_day_list(list, console);
  EXPECT_EQ(console.output(), expected_pages(45, GetParam()));
}

// From no key at all to one for each of the three breaks.
INSTANTIATE_TEST_SUITE_P(Keys, PagingAtTheEndOfInput, ::testing::Values(0, 1, 2, 3));

TEST(Paging, FourteenEntriesOnTheFirstScreen) {
  DayList list;
  for (int i = 1; i <= 15; ++i) list.add_entry(8, 0, "#" + std::to_string(i));
  const std::string out = listing(list);
  // Without a break, find gives npos and this is the whole output, so the check for #15 below
  // fails as it should.
  const std::string first_screen = out.substr(0, out.find("<key>"));
  EXPECT_NE(first_screen.find("#14\n"), std::string::npos);
  EXPECT_EQ(first_screen.find("#15"), std::string::npos);
  EXPECT_EQ(out.substr(out.find("<clear>")), "<clear>\n\n\n\n08:00\t#15\n");
}

}  // namespace
}  // namespace doket
