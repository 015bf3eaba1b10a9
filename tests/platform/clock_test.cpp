// The clock's conversion to a local date: every time_t gives a date the
// program can name (years 1900 to 9999) or none, with no overflow.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <optional>

#include "platform/clock.h"
#include "support/case_name.h"

namespace doket {
namespace {

using namespace std::chrono;

// Midsummer noon of a year: the same local date in every time zone.
std::time_t midsummer(int y) {
  const sys_seconds noon = sys_days{year{y} / June / 21} + hours{12};
  return static_cast<std::time_t>(noon.time_since_epoch().count());
}

struct ClockCase {
  const char* name;
  std::time_t time;
  std::optional<year_month_day> date;
  // Windows' C library converts no time before 1970 or after 3000: there
  // the date may also be none.
  bool beyond_windows = false;
};

class LocalDateAt : public ::testing::TestWithParam<ClockCase> {};

TEST_P(LocalDateAt, IsADateTheProgramCanNameOrNone) {
  const std::optional<year_month_day> date = local_date_at(GetParam().time);
#ifdef _WIN32
  if (GetParam().beyond_windows && !date) return;
#endif
  EXPECT_EQ(date, GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(
    Times, LocalDateAt,
    ::testing::Values(ClockCase{"Year1900", midsummer(1900), year{1900} / June / 21, true},
                      ClockCase{"Year2026", midsummer(2026), year{2026} / June / 21},
                      ClockCase{"Year9999", midsummer(9999), year{9999} / June / 21, true},
                      ClockCase{"Year1899", midsummer(1899), std::nullopt},
                      ClockCase{"Year10000", midsummer(10000), std::nullopt},
                      // Far past the years an int can count: the C library refuses it,
                      // or its year is refused here.
                      ClockCase{"GreatestTime", std::numeric_limits<std::time_t>::max(),
                                std::nullopt},
                      ClockCase{"LeastTime", std::numeric_limits<std::time_t>::min(), std::nullopt},
                      ClockCase{"YearsAnIntCannotHold", std::time_t{1} << 58, std::nullopt}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
