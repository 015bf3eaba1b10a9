/*
 * Checks how a date becomes the printed "Today is" line and the Today fields, and how dates are
 * written in messages. Each TodayCase goes through read_today with a MemoryConsole that captures
 * the line, and the returned fields are compared with the case. The MessageDates checks give
 * iso_date a calendar day and format_date_bytes raw year, month and day bytes.
 */
#include "schedule/today.h"

#include <gtest/gtest.h>

#include "appointment_file/date_bytes.h"
#include "support/case_name.h"
#include "support/memory_console.h"

namespace doket {
namespace {

using namespace std::chrono;

struct TodayCase {
  const char* name;
  year_month_day date;
  const char* line;
  // Counted from Sunday as 0, so Saturday is 6.
  int weekday;
  // The years since 1900 cut to a signed byte, while the line shows the full count: 2028 gives
  // 128, kept as -128, and 2156 gives 256, kept as 0.
  std::int8_t year_byte;
  friend void PrintTo(const TodayCase& c, std::ostream* os) { *os << c.name; }
};

class TodayLine : public ::testing::TestWithParam<TodayCase> {};

TEST_P(TodayLine, ShowsWeekdayAndMonthDayYearSince1900) {
  testing::MemoryConsole console;
  const Today today = read_today(GetParam().date, console);
  EXPECT_EQ(console.output(), GetParam().line);
  EXPECT_EQ(today.weekday, GetParam().weekday);
  EXPECT_EQ(today.year, GetParam().year_byte);
  EXPECT_EQ(today.month, static_cast<int>(static_cast<unsigned>(GetParam().date.month())));
  EXPECT_EQ(today.day, static_cast<int>(static_cast<unsigned>(GetParam().date.day())));
}

INSTANTIATE_TEST_SUITE_P(
    Dates, TodayLine,
    ::testing::Values(
        TodayCase{"Monday1988", 1988y / March / 14, "\n\nToday is Monday 3/14/88", 1, 88},
        TodayCase{"Saturday2000", 2000y / January / 1, "\n\nToday is Saturday 1/1/100", 6, 100},
        TodayCase{"Tuesday2026", 2026y / December / 22, "\n\nToday is Tuesday 12/22/126", 2, 126},
        TodayCase{"Friday2027", 2027y / December / 31, "\n\nToday is Friday 12/31/127", 5, 127},
        // From 2028 the year byte reads negative; the line keeps counting.
        TodayCase{"Saturday2028", 2028y / January / 1, "\n\nToday is Saturday 1/1/128", 6, -128},
        TodayCase{"Friday2155", 2155y / June / 6, "\n\nToday is Friday 6/6/255", 5, -1},
        TodayCase{"Sunday2156", 2156y / February / 29, "\n\nToday is Sunday 2/29/256", 0, 0}),
    testing::CaseName{});

// The messages' dates, of a day or of a record's bytes as they stand: one
// format, the year in four digits, month and day in two.
TEST(MessageDates, AreYearMonthDayZeroPadded) {
  EXPECT_EQ(iso_date(sys_days{2026y / December / 22}), "2026-12-22");
  EXPECT_EQ(iso_date(sys_days{1900y / January / 1}), "1900-01-01");
  EXPECT_EQ(iso_date(sys_days{999y / February / 3}), "0999-02-03");
  EXPECT_EQ(format_date_bytes({.year = 126, .month = 12, .day = 22}), "2026-12-22");
  EXPECT_EQ(format_date_bytes({.year = 0, .month = 1, .day = 5}), "1900-01-05");
  // Bytes that form no date are written as they stand: 1900 + 255 is 2155, and 0xFE comes out as
  // 254, since two digits are only a minimum width.
  EXPECT_EQ(format_date_bytes({.year = 255, .month = 13, .day = 0xFE}), "2155-13-254");
}

}  // namespace
}  // namespace doket
