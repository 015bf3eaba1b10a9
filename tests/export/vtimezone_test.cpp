// The VTIMEZONE of a zone for the days of an export: the offset as the days
// begin, each change among them as a dated observance, the rule's years as
// two yearly observances.
#include "export/vtimezone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/tzif_builder.h"
#include "time_zone/tzif_data.h"

namespace doket {
namespace {

using namespace std::chrono;

std::string vtimezone(const testing::TzifFields& fields, DayRange days) {
  const CalendarZone zone{"Test/Rule", ZoneTimeline(parse_tzif(testing::tzif_bytes(fields)))};
  std::string text;
  IcsWriter ics([&](std::string_view bytes) { text += bytes; });
  write_vtimezone(ics, zone, days);
  ics.flush();
  return text;
}

std::string observance(std::string_view kind, std::string_view start, std::string_view from,
                       std::string_view to, std::string_view name, std::string_view rule = {}) {
  std::string text = "BEGIN:" + std::string(kind) + "\r\nDTSTART:" + std::string(start) +
                     "\r\nTZOFFSETFROM:" + std::string(from) + "\r\nTZOFFSETTO:" + std::string(to) +
                     "\r\n";
  if (!rule.empty()) text += "RRULE:" + std::string(rule) + "\r\n";
  return text + "TZNAME:" + std::string(name) + "\r\nEND:" + std::string(kind) + "\r\n";
}

constexpr DayRange days_1979_to_2001{sys_days{year{1979} / 6 / 1}, sys_days{year{2001} / 12 / 31}};

TEST(Vtimezone, DatedChangesThenTheRule) {
  EXPECT_EQ(vtimezone(testing::rule_zone(), days_1979_to_2001),
            "BEGIN:VTIMEZONE\r\nTZID:Test/Rule\r\n" +
                observance("STANDARD", "19790531T010000", "+0100", "+0100", "STD") +
                observance("DAYLIGHT", "19800406T020000", "+0100", "+0200", "DST") +
                observance("STANDARD", "19800928T030000", "+0200", "+0100", "STD") +
                observance("DAYLIGHT", "20000326T020000", "+0100", "+0200", "DST",
                           "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU") +
                observance("STANDARD", "20001029T030000", "+0200", "+0100", "STD",
                           "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU") +
                "END:VTIMEZONE\r\n");
}

TEST(Vtimezone, DaysInsideTheRuleYearsBeginWithTheirOwnOffset) {
  // From summer 2026: daylight time as the days begin; each of the rule's
  // changes from its next one on, since one of them falls among the days.
  EXPECT_EQ(vtimezone(testing::rule_zone(),
                      {sys_days{year{2026} / 7 / 1}, sys_days{year{2026} / 12 / 31}}),
            "BEGIN:VTIMEZONE\r\nTZID:Test/Rule\r\n" +
                observance("DAYLIGHT", "20260630T020000", "+0200", "+0200", "DST") +
                observance("DAYLIGHT", "20270328T020000", "+0100", "+0200", "DST",
                           "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU") +
                observance("STANDARD", "20261025T030000", "+0200", "+0100", "STD",
                           "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU") +
                "END:VTIMEZONE\r\n");
}

TEST(Vtimezone, DaysWithNoChangeHaveOneObservance) {
  EXPECT_EQ(
      vtimezone(testing::rule_zone(), {sys_days{year{1990} / 7 / 1}, sys_days{year{1990} / 7 / 1}}),
      "BEGIN:VTIMEZONE\r\nTZID:Test/Rule\r\n" +
          observance("STANDARD", "19900630T010000", "+0100", "+0100", "STD") + "END:VTIMEZONE\r\n");
  // Within the rule's years too: no yearly observance for a summer month.
  EXPECT_EQ(vtimezone(testing::rule_zone(),
                      {sys_days{year{2026} / 7 / 1}, sys_days{year{2026} / 7 / 31}}),
            "BEGIN:VTIMEZONE\r\nTZID:Test/Rule\r\n" +
                observance("DAYLIGHT", "20260630T020000", "+0200", "+0200", "DST") +
                "END:VTIMEZONE\r\n");
}

TEST(Vtimezone, ARuleAnRruleCannotSayIsWrittenByDates) {
  testing::TzifFields fields = testing::rule_zone();
  // Daylight time from the last Sunday of March at -1:00, the Saturday's
  // 23:00: no BYDAY names that day. The file's 2000 changes are the rule's.
  fields.footer = "STD-1DST,M3.5.0/-1,M10.5.0/3";
  fields.times[3] = 954028800;  // 2000-03-26T00:00Z: 25 March, 23:00 STD
  const std::string text =
      vtimezone(fields, {sys_days{year{2026} / 1 / 1}, sys_days{year{2027} / 12 / 31}});
  EXPECT_EQ(text.find("RRULE"), std::string::npos) << text;
  EXPECT_NE(text.find(observance("DAYLIGHT", "20260328T230000", "+0100", "+0200", "DST")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(observance("STANDARD", "20271031T030000", "+0200", "+0100", "STD")),
            std::string::npos)
      << text;
}

TEST(Vtimezone, OffsetsWithSecondsAndNegativeOnes) {
  testing::TzifFields fields{.version = '2',
                             .times = {-1830383032},  // 1912-01-01T00:16:08Z
                             .type_indexes = {1},
                             .types = {{-968, false, "LMT"}, {-3600, false, "-01"}},
                             .footer = "<-01>1"};
  EXPECT_EQ(vtimezone(fields, {sys_days{year{1911} / 6 / 1}, sys_days{year{1913} / 1 / 1}}),
            "BEGIN:VTIMEZONE\r\nTZID:Test/Rule\r\n" +
                observance("STANDARD", "19110530T234352", "-001608", "-001608", "LMT") +
                observance("STANDARD", "19120101T000000", "-001608", "-0100", "-01") +
                "END:VTIMEZONE\r\n");
}

}  // namespace
}  // namespace doket
