// End-to-end: doket-export's timed events in a zone, as --time-zone and the
// system's setting (TZ, with zone files under TZDIR) choose it; a zone that
// is not there, or whose file is damaged, stops the run before anything is
// written. The zone files are the tests' own (support/tzif_builder.h), the
// appointment files built for the day the test runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "support/local_today.h"
#include "support/run_doket.h"
#include "support/slurp.h"
#include "support/tzif_builder.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::every_day_rule;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// A folder of zone files and a diary for today, with a timed entry, a note
// and a recurring entry.
class ZoneRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path("zones/Test"));
    const std::string zone = testing::tzif_bytes(testing::rule_zone());
    static_cast<void>(dir_.write("zones/Test/Rule", zone));
    static_cast<void>(dir_.write("zones/Test/Cut", zone.substr(0, zone.size() - 40)));
    static_cast<void>(dir_.write("zones/Test/Garbled", "TZif2" + std::string(100, '\x7f')));
    diary_ = dir_.write(
        "diary.app",
        AppointmentFileBuilder::file({{.date = date_bytes(testing::local_today().date),
                                       .note = "Rent",
                                       .entries = {{.hour = 9, .minute = 30, .text = "Meeting"}}}},
                                     {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"}})
            .bytes());
  }

  RunResult run(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    environment.push_back("TZDIR=" + dir_.path("zones"));
    args.insert(args.begin(), testing::doket_export_binary());
    return testing::run_program(args, RunOptions{.environment = environment});
  }

  [[nodiscard]] std::string output_path() const { return dir_.path("out.ics"); }

  TempDir dir_;
  std::string diary_;
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

TEST_F(ZoneRun, TheSystemsZoneIsTheDefault) {
  // TZ as the C library reads it: a name, one after a colon, a path into a
  // zoneinfo folder.
  for (const std::string tz : {"Test/Rule", ":Test/Rule", "/usr/share/zoneinfo/Test/Rule"}) {
    const RunResult result = run({diary_}, {"TZ=" + tz});
    ASSERT_EQ(result.status, 0) << tz << ": " << result.err;
    EXPECT_EQ(result.err, "") << tz;
    EXPECT_EQ(count(result.out, "BEGIN:VTIMEZONE\r\nTZID:Test/Rule\r\n"), 1U) << tz;
    EXPECT_EQ(count(result.out, "DTSTART;TZID=Test/Rule:"), 2U) << tz << result.out;
    // The note stays a date; the rule's UNTIL is UTC (standard time, +01:00).
    EXPECT_EQ(count(result.out, "DTSTART;VALUE=DATE:"), 1U) << tz;
    EXPECT_NE(result.out.find("RRULE:FREQ=DAILY;UNTIL=21551231T110000Z\r\n"), std::string::npos)
        << result.out;
  }
  // --time-zone names a zone whatever TZ says.
  const RunResult named = run({"--time-zone=Test/Rule", diary_}, {"TZ=Elsewhere/Zone"});
  EXPECT_EQ(named.out, run({diary_}, {"TZ=Test/Rule"}).out);
}

// Without TZ the system's own setting names the zone: /etc/localtime's
// link, or on Windows the system's zone by its IANA name, read from the
// zone files beside the program.
TEST(SystemZone, WithoutTzTheSystemsSettingNamesTheZone) {
  if (std::getenv("TZ") != nullptr) GTEST_SKIP() << "TZ is set for the tests";
  const TempDir dir;
  const std::string diary = dir.write(
      "diary.app",
      AppointmentFileBuilder::file({{.date = date_bytes(testing::local_today().date),
                                     .entries = {{.hour = 9, .minute = 30, .text = "Meeting"}}}})
          .bytes());
  const RunResult result = testing::run_doket_export({diary});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::size_t tzid = result.out.find("BEGIN:VTIMEZONE\r\nTZID:");
  ASSERT_NE(tzid, std::string::npos) << result.out;
  const std::size_t name_at = tzid + std::string("BEGIN:VTIMEZONE\r\nTZID:").size();
  const std::string name = result.out.substr(name_at, result.out.find('\r', name_at) - name_at);
  EXPECT_NE(result.out.find("DTSTART;TZID=" + name + ":"), std::string::npos) << result.out;
}

TEST_F(ZoneRun, FloatingIsTheZonelessCalendarWithTheSameUids) {
  const RunResult floating = run({"--time-zone=floating", diary_}, {"TZ=Test/Rule"});
  const RunResult zoned = run({"--time-zone=Test/Rule", diary_});
  ASSERT_EQ(floating.status, 0) << floating.err;
  ASSERT_EQ(zoned.status, 0) << zoned.err;
  EXPECT_EQ(floating.out.find("TZID"), std::string::npos);
  // The zoned calendar less its VTIMEZONE, with floating times and the
  // floating UNTIL, is the floating one, byte for byte.
  std::string zoneless = zoned.out;
  const std::size_t begin = zoneless.find("BEGIN:VTIMEZONE\r\n");
  const std::string end = "END:VTIMEZONE\r\n";
  ASSERT_NE(begin, std::string::npos);
  zoneless.erase(begin, zoneless.find(end) + end.size() - begin);
  for (std::size_t at; (at = zoneless.find("DTSTART;TZID=Test/Rule:")) != std::string::npos;) {
    zoneless.replace(at, std::string("DTSTART;TZID=Test/Rule:").size(), "DTSTART:");
  }
  const std::size_t until = zoneless.find("UNTIL=21551231T110000Z");
  ASSERT_NE(until, std::string::npos);
  zoneless.replace(until, std::string("UNTIL=21551231T110000Z").size(), "UNTIL=21551231T120000");
  EXPECT_EQ(zoneless, floating.out);
}

TEST_F(ZoneRun, ASystemZoneThatCannotBeFoundIsFloatingSaidOnce) {
  for (const std::string tz :
       {"CET-1CEST,M3.5.0,M10.5.0/3", "Nowhere/Zone", "/nowhere/Test/Rule"}) {
    const RunResult result = run({diary_}, {"TZ=" + tz});
    EXPECT_EQ(result.status, 0) << tz;
    EXPECT_EQ(result.out, run({"--time-zone=floating", diary_}).out) << tz;
    EXPECT_EQ(count(result.err, "\n"), 1U) << tz << ": " << result.err;
    EXPECT_NE(result.err.find("doket-export: the system's time zone: "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("floating"), std::string::npos) << result.err;
  }
}

TEST_F(ZoneRun, UnknownOrDamagedZonesWriteNothing) {
  struct Case {
    std::string zone;
    int status;
    std::string said;  // what standard error names
  };
  const std::vector<Case> cases{
      {"Nowhere/Zone", 1, "--time-zone: 'Nowhere/Zone' is no zone of "},
      {"Test", 1, "--time-zone: 'Test' is no zone of "},
      {"../zones/Test/Rule", 1, "--time-zone: '../zones/Test/Rule' is not a zone's name"},
      {"/etc/localtime", 1, "--time-zone: '/etc/localtime' is not a zone's name"},
      {"Test/Cut", 2, "Cut: not a zone file: truncated; nothing written"},
      {"Test/Garbled", 2, "Garbled: not a zone file: "},
  };
  for (const Case& each : cases) {
    const RunResult result = run({"--time-zone=" + each.zone, "--output=" + output_path(), diary_});
    EXPECT_EQ(result.status, each.status) << each.zone << ": " << result.err;
    EXPECT_NE(result.err.find(each.said), std::string::npos) << each.zone << ": " << result.err;
    EXPECT_FALSE(std::filesystem::exists(output_path())) << each.zone;
    EXPECT_EQ(result.out, "");
  }
  // A damaged file's message names it, folder and all.
  const RunResult cut = run({"--time-zone=Test/Cut", diary_});
  EXPECT_EQ(cut.err.rfind(
                "doket-export: " +
                    (std::filesystem::path(dir_.path("zones")) / "Test" / "Cut").string() + ": ",
                0),
            0U)
      << cut.err;
  // A damaged zone that the system names stops the run too.
  EXPECT_EQ(run({diary_}, {"TZ=Test/Garbled"}).status, 2);
}

TEST_F(ZoneRun, TheAgendaAndTheMonthCalendarTakeNoZone) {
  for (const std::string format : {"--format=text", "--format=html"}) {
    const RunResult result = run({format, "--time-zone=Test/Rule", diary_});
    EXPECT_EQ(result.status, 1) << format;
    EXPECT_NE(result.err.find("--time-zone is for --format=ics, vdir or json"), std::string::npos)
        << result.err;
  }
}

// Asked for a zone, the JSON agenda names it and gives each time's offset;
// by default, and floating, it has neither, whatever TZ says.
TEST_F(ZoneRun, TheJsonAgendaGivesOffsetsOnlyWhenAskedForAZone) {
  const RunResult zoned = run({"--format=json", "--time-zone=Test/Rule", diary_});
  ASSERT_EQ(zoned.status, 0) << zoned.err;
  EXPECT_NE(zoned.out.find(R"("time_zone":"Test/Rule","days":[)"), std::string::npos) << zoned.out;
  // Test/Rule keeps DST from the last Sunday of March to that of October.
  using namespace std::chrono;
  const year_month_day today = testing::local_today().date;
  const sys_days dst_from{today.year() / March / Sunday[last]};
  const sys_days dst_to{today.year() / October / Sunday[last]};
  const bool dst = sys_days{today} >= dst_from && sys_days{today} < dst_to;
  const std::string offset = dst ? "+02:00" : "+01:00";
  EXPECT_NE(zoned.out.find(R"({"time":"09:30","utc_offset":")" + offset + R"(","text":"Meeting"})"),
            std::string::npos)
      << zoned.out;
  EXPECT_EQ(count(zoned.out, "utc_offset"), count(zoned.out, R"("time":)"));
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--format=json"}, {"--format=json", "--time-zone=floating"}}) {
    std::vector<std::string> args = options;
    args.push_back(diary_);
    const RunResult plain = run(args, {"TZ=Test/Rule"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("utc_offset"), std::string::npos);
    EXPECT_EQ(plain.out.find("time_zone"), std::string::npos);
  }
}

// The year of the first observance of the calendar's VTIMEZONE.
std::string first_zone_year(const std::string& calendar) {
  const std::size_t zone = calendar.find("BEGIN:VTIMEZONE\r\n");
  const std::size_t start = calendar.find("\r\nDTSTART:", zone);
  if (zone == std::string::npos || start == std::string::npos) return "none";
  return calendar.substr(start + 10, 4);
}

// Without --from the calendar begins with the file's earliest year: a file
// that can be read twice is looked through for it first, so that the
// VTIMEZONE begins there; standard input, read once, gets the zone from
// 1900. Either way every event's day is covered.
TEST_F(ZoneRun, TheZoneBeginsWithTheCalendarsFirstYear) {
  const int this_year = static_cast<int>(testing::local_today().date.year());
  const std::string older = dir_.write(
      "older.app",
      AppointmentFileBuilder::file({{.date = date_bytes(testing::local_today().date),
                                     .entries = {{.hour = 9, .minute = 30, .text = "Meeting"}}},
                                    {.date = date_bytes(std::chrono::year{1990} / 6 / 1),
                                     .entries = {{.hour = 10, .minute = 0, .text = "Long ago"}}}},
                                   {})
          .bytes());
  EXPECT_EQ(first_zone_year(run({"--time-zone=Test/Rule", diary_}).out),
            std::to_string(this_year - 1));
  EXPECT_EQ(first_zone_year(run({"--time-zone=Test/Rule", older}).out), "1989");
  EXPECT_EQ(first_zone_year(run({"--time-zone=Test/Rule", "--from=2020-03-01", older}).out),
            "2020");
  const RunResult piped = testing::run_program(
      {testing::doket_export_binary(), "--time-zone=Test/Rule", "-"},
      RunOptions{.input = testing::slurp(diary_), .environment = {"TZDIR=" + dir_.path("zones")}});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(first_zone_year(piped.out), "1899");
}

// Each file of timed events carries the zone; the note's file has none.
TEST_F(ZoneRun, EachVdirFileOfTimedEventsCarriesItsZone) {
  const std::string folder = dir_.path("calendar");
  const RunResult result =
      run({"--format=vdir", "--output=" + folder, "--time-zone=Test/Rule", diary_});
  ASSERT_EQ(result.status, 0) << result.err;
  int files = 0;
  int notes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".ics") continue;
    ++files;
    const std::string text = testing::slurp(entry.path());
    const bool note = text.find("DTSTART;VALUE=DATE:") != std::string::npos;
    notes += note ? 1 : 0;
    EXPECT_EQ(count(text, "BEGIN:VTIMEZONE\r\nTZID:Test/Rule\r\n"), note ? 0U : 1U) << text;
  }
  EXPECT_EQ(files, 3);
  EXPECT_EQ(notes, 1);
}

// A vdir written floating, as before the zone was the default, has each
// timed event's file rewritten once in a zone; the note's stays as it is.
TEST_F(ZoneRun, AFloatingVdirHasItsTimedEventsRewrittenOnce) {
  const std::string folder = "--output=" + dir_.path("calendar");
  ASSERT_EQ(run({"--format=vdir", folder, "--time-zone=floating", diary_}).status, 0);
  const std::vector<std::string> zoned{"--format=vdir", folder, "--verbose", diary_};
  const RunResult first = run(zoned, {"TZ=Test/Rule"});
  EXPECT_NE(first.err.find(": 2 written, 1 unchanged, 0 removed"), std::string::npos) << first.err;
  const RunResult again = run(zoned, {"TZ=Test/Rule"});
  EXPECT_NE(again.err.find(": 0 written, 3 unchanged, 0 removed"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace doket
