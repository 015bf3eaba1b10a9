// A zone's local time from its transitions and its footer's rule, and the
// rule's days.
#include "time_zone/zone_timeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/tzif_builder.h"

namespace doket {
namespace {

using namespace std::chrono;

std::int64_t utc(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  return sys_seconds{sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute}}
      .time_since_epoch()
      .count();
}

TEST(PosixTz, StringsAndWhatTheySay) {
  struct Case {
    std::string text;
    std::int32_t standard;
    std::optional<std::int32_t> daylight;  // nullopt: no daylight time
  };
  const std::vector<Case> cases{
      {"UTC0", 0, std::nullopt},
      {"<+0545>-5:45", 5 * 3600 + 45 * 60, std::nullopt},
      {"EST5EDT,M3.2.0,M11.1.0", -5 * 3600, -4 * 3600},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 37800, 39600},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", -7200, -3600},
      {"IST-2IDT,M3.4.4/26,M10.5.0", 7200, 10800},
      {"EST5EDT", -5 * 3600, -4 * 3600},
  };
  for (const Case& each : cases) {
    const std::optional<PosixTz> tz = parse_posix_tz(each.text);
    ASSERT_TRUE(tz) << each.text;
    EXPECT_EQ(tz->standard.utc_offset, each.standard) << each.text;
    ASSERT_EQ(tz->daylight.has_value(), each.daylight.has_value()) << each.text;
    if (each.daylight) {
      EXPECT_EQ(tz->daylight->time.utc_offset, *each.daylight) << each.text;
    }
  }
  for (const std::string text : {"", "U0", "CET", "CET-1CEST,M3.5.0", "CET-1CEST,M13.5.0,M10.5.0",
                                 "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,J0,J365",
                                 "CET-1CEST,M3.5.0/168,M10.5.0", "<+05", "CET-25"}) {
    EXPECT_FALSE(parse_posix_tz(text)) << text;
  }
}

TEST(PosixTz, RuleDays) {
  const auto day = [](std::string_view rule_text, int y) {
    const std::optional<PosixTz> tz =
        parse_posix_tz("AAA0BBB," + std::string(rule_text) + "," + std::string(rule_text));
    return year_month_day{tz->daylight->start.in_year(year{y})};
  };
  EXPECT_EQ(day("M3.5.0", 2026), year{2026} / March / 29);
  EXPECT_EQ(day("M3.5.0", 2037), year{2037} / March / 29);
  EXPECT_EQ(day("M10.1.0", 2026), year{2026} / October / 4);
  EXPECT_EQ(day("M3.2.0", 2100), year{2100} / March / 14);
  EXPECT_EQ(day("J60", 2024), year{2024} / March / 1);  // 29 February is never counted
  EXPECT_EQ(day("59", 2024), year{2024} / February / 29);
  EXPECT_EQ(day("59", 2023), year{2023} / March / 1);
}

TEST(ZoneTimeline, LocalTimeFromTheFileThenFromTheRule) {
  const ZoneTimeline zone(parse_tzif(testing::tzif_bytes(testing::rule_zone())));
  struct Case {
    std::int64_t at;
    std::int32_t offset;
    const char* abbreviation;
  };
  const std::vector<Case> cases{
      {utc(1850, 1, 1), 1800, "LMT"},
      {utc(1900, 1, 1), 3600, "STD"},
      {utc(1980, 4, 6, 0, 59), 3600, "STD"},
      {utc(1980, 4, 6, 1), 7200, "DST"},
      {utc(1980, 9, 28, 1), 3600, "STD"},
      {utc(1999, 7, 1), 3600, "STD"},  // no daylight time before the rule
      {utc(2000, 7, 1), 7200, "DST"},
      {utc(2026, 3, 29, 0, 59), 3600, "STD"},  // from here on, the rule alone
      {utc(2026, 3, 29, 1), 7200, "DST"},
      {utc(2026, 10, 25, 0, 59), 7200, "DST"},
      {utc(2026, 10, 25, 1), 3600, "STD"},
      {utc(2100, 3, 28, 1), 7200, "DST"},
  };
  for (const Case& each : cases) {
    const LocalTimeType type = zone.at(each.at);
    EXPECT_EQ(type.utc_offset, each.offset) << each.at;
    EXPECT_EQ(type.abbreviation, each.abbreviation) << each.at;
  }
  EXPECT_EQ(zone.rule_years_from(), 2000);
}

TEST(ZoneTimeline, ChangesAcrossTheLastTransition) {
  const ZoneTimeline zone(parse_tzif(testing::tzif_bytes(testing::rule_zone())));
  const std::vector<ZoneChange> changes = zone.changes(utc(2000, 6, 1), utc(2001, 12, 31));
  ASSERT_EQ(changes.size(), 3U);
  EXPECT_EQ(changes[0].at, utc(2000, 10, 29, 1));
  EXPECT_EQ(changes[1].at, utc(2001, 3, 25, 1));
  EXPECT_EQ(changes[1].before.utc_offset, 3600);
  EXPECT_EQ(changes[1].after.utc_offset, 7200);
  EXPECT_EQ(changes[2].at, utc(2001, 10, 28, 1));
}

TEST(ZoneTimeline, RuleYearsBeginWhereTheFileLeavesTheRule) {
  testing::TzifFields fields = testing::rule_zone();
  // 2000's autumn change an hour early: the rule gives 2001 on only.
  fields.times.back() -= 3600;
  EXPECT_EQ(ZoneTimeline(parse_tzif(testing::tzif_bytes(fields))).rule_years_from(), 2001);
  // A third change in 2000, of the abbreviation alone in January: the
  // rule's two are not all of the year.
  fields = testing::rule_zone();
  fields.times.insert(fields.times.begin() + 3, 946684800 + 3600);  // 2000-01-01T01:00Z
  fields.type_indexes.insert(fields.type_indexes.begin() + 3, 3);
  fields.types.push_back({3600, false, "NEW"});
  EXPECT_EQ(ZoneTimeline(parse_tzif(testing::tzif_bytes(fields))).rule_years_from(), 2001);
  fields.footer = "STD-1";
  EXPECT_EQ(ZoneTimeline(parse_tzif(testing::tzif_bytes(fields))).rule_years_from(), std::nullopt);
}

TEST(ZoneTimeline, TheLatestInstantOfAWallClockTime) {
  const ZoneTimeline zone(parse_tzif(testing::tzif_bytes(testing::rule_zone())));
  // 02:30 on 25 October 2026 is there twice: in DST at 00:30Z, in STD at 01:30Z.
  EXPECT_EQ(zone.latest_instant_of(utc(2026, 10, 25, 2, 30)), utc(2026, 10, 25, 1, 30));
  // 02:30 on 29 March 2026 is skipped: read by the offset before the gap.
  EXPECT_EQ(zone.latest_instant_of(utc(2026, 3, 29, 2, 30)), utc(2026, 3, 29, 1, 30));
  EXPECT_EQ(zone.latest_instant_of(utc(2026, 7, 1, 12)), utc(2026, 7, 1, 10));
}

// As RFC 5545 reads a local time: a skipped one with the offset before the
// gap, a repeated one as the first of the two; from a file's transition as
// from the footer's rule.
TEST(ZoneTimeline, TheOffsetOfAWallClockTime) {
  const ZoneTimeline zone(parse_tzif(testing::tzif_bytes(testing::rule_zone())));
  struct Case {
    std::int64_t wall_clock;
    std::int32_t offset;
  };
  const Case cases[] = {
      {utc(2026, 1, 15, 12), 3600},
      {utc(2026, 7, 1, 12), 7200},
      {utc(2026, 3, 29, 1, 59), 3600},   // before the gap
      {utc(2026, 3, 29, 2, 30), 3600},   // in it
      {utc(2026, 3, 29, 3, 0), 7200},    // after it
      {utc(2026, 10, 25, 1, 59), 7200},  // before the repeated hour
      {utc(2026, 10, 25, 2, 30), 7200},  // the first of the two
      {utc(2026, 10, 25, 3, 0), 3600},   // after it
      {utc(2000, 3, 26, 2, 30), 3600},   // the file's transitions
      {utc(2000, 10, 29, 2, 30), 7200},
      {utc(1900, 1, 1, 0, 45), 1800},  // 1900: LMT +00:30 to STD +01:00, a gap
      {utc(1900, 1, 1, 1, 0), 3600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zone.offset_of_wall_clock(c.wall_clock), c.offset) << c.wall_clock;
  }
}

TEST(ZoneTimeline, AFooterThatIsNoTzStringIsAnError) {
  testing::TzifFields fields = testing::rule_zone();
  fields.footer = "STD-1DST,M3.5.0";
  EXPECT_THROW(ZoneTimeline(parse_tzif(testing::tzif_bytes(fields))), TzifError);
}

}  // namespace
}  // namespace doket
