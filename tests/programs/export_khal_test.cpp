// doket-export's calendar in a calendar program: khal imports an export,
// then the export of the file after an edit, and shows each item once, on
// its own day.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "appointment_file_builder.h"
#include "support/date_text.h"
#include "support/local_today.h"
#include "support/run_doket.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::every_day_rule;
using testing::date_text;
using testing::RunResult;
using testing::TempDir;
using namespace std::chrono;

// khal with a calendar of its own in dir, and nothing of the user's.
class Khal {
 public:
  // Keeps a reference to dir, so the directory must outlive this object. The calendar and the
  // database both lie inside dir, and the fixed UTC zone and the date and time formats let a test
  // compare khal's output as plain text.
  explicit Khal(const TempDir& dir) : dir_(dir) {
    config_ = dir.write("khal.conf", "[calendars]\n[[doket]]\npath = " + dir.path("calendar") +
                                         "\n[locale]\nlocal_timezone = UTC\n"
                                         "default_timezone = UTC\ntimeformat = %H:%M\n"
                                         "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                                         "datetimeformat = %Y-%m-%d %H:%M\n"
                                         "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                         "[default]\ndefault_calendar = doket\n"
                                         "[sqlite]\npath = " +
                                         dir.path("khal.db") + "\n");
    // The config only names this directory; it is created here, empty, so the first import starts
    // with no items.
    std::filesystem::create_directory(dir.path("calendar"));
  }

  RunResult run(const std::vector<std::string>& args) const {
    // Going through env sets HOME and TZ for the khal process alone and leaves the test's own
    // environment as it was.
    std::vector<std::string> argv{"env",  "HOME=" + dir_.path(""), "TZ=UTC", KHAL_BINARY, "-c",
                                  config_};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run_program(argv);
  }

 private:
  const TempDir& dir_;
  std::string config_;
};

TEST(KhalRoundTrip, ImportAfterAnEditShowsEachItemOnceOnItsOwnDay) {
  if (!testing::posix_tools_available()) GTEST_SKIP() << "needs env";
  const TempDir dir;
  // Read once, so the file, the export range and the expected agenda share one date even if
  // midnight passes during the run.
  const sys_days today{testing::local_today().date};
  const sys_days tomorrow = today + days{1};
  // Without lunch, both Lunch and B daily go, and what follows them moves up: Tea from second to
  // first, C daily from third to second. Items matched by position would then get mixed up between
  // the two exports.
  const auto file = [&](bool with_lunch) {
    std::vector<builder::DatedEntryFields> entries;
    if (with_lunch) entries.push_back({.hour = 12, .text = "Lunch"});
    entries.push_back({.hour = 16, .text = "Tea"});
    entries.push_back({.hour = 23, .minute = 30, .text = "Late"});
    std::vector<builder::RecurringEntryFields> daily{
        {.hour = 8, .rule = every_day_rule(), .text = "A daily"}};
    if (with_lunch) daily.push_back({.hour = 9, .rule = every_day_rule(), .text = "B daily"});
    daily.push_back({.hour = 10, .rule = every_day_rule(), .text = "C daily"});
    return AppointmentFileBuilder::file(
               {{.date = date_bytes(year_month_day{today}), .entries = entries}}, daily)
        .bytes();
  };
  const Khal khal(dir);
  // The order matters: v1 must be in the calendar before v2, the edited file, is imported over it.
  for (const auto& [name, with_lunch] : {std::pair{"v1", true}, std::pair{"v2", false}}) {
    const std::string app = dir.write(std::string(name) + ".app", file(with_lunch));
    const std::string ics = dir.path(std::string(name) + ".ics");
    const RunResult exported = testing::run_doket_export(
        {"--from=" + date_text(today), "--to=" + date_text(tomorrow), "--output=" + ics, app});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // With --batch khal imports without asking, as nobody is there to answer a prompt.
    const RunResult imported = khal.run({"import", "--batch", ics});
    ASSERT_EQ(imported.status, 0) << imported.err;
  }
  const RunResult agenda =
      khal.run({"list", "--day-format", "{date}", "--format", "{start-time} {title}",
                date_text(today), date_text(tomorrow)});
  // Today should list three daily and three dated items, tomorrow the three daily ones alone. A
  // second copy from the v2 import would add a line and break the exact match below.
  ASSERT_EQ(agenda.status, 0) << agenda.err;
  // An import only adds and updates: what v2 no longer holds stays, once.
  EXPECT_EQ(agenda.out, date_text(today) +
                            "\n08:00 A daily\n09:00 B daily\n10:00 C daily\n12:00 Lunch\n"
                            "16:00 Tea\n23:30 Late\n" +
                            date_text(tomorrow) +
                            "\n08:00 A daily\n09:00 B daily\n10:00 C daily\n");
}

}  // namespace
}  // namespace doket
