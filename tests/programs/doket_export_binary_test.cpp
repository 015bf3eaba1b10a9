// End-to-end: the real doket-export binary, its output, its diagnostics and
// its exit status. Files are built for the day the test runs; each test
// reads the local date once, for its file and its expectations alike. Where
// doket itself says the same (a refused header, damage, a file not opened,
// today's listing), doket's own run is the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "appointment_file_builder.h"
#include "support/case_name.h"
#include "support/date_text.h"
#include "support/ics_reading.h"
#include "support/local_today.h"
#include "support/run_doket.h"
#include "support/slurp.h"
#ifdef _WIN32
#include "support/windows_console.h"
#endif

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::DayRecordFields;
using builder::every_day_rule;
using testing::date_text;
using testing::local_today;
using testing::LocalToday;
using testing::parse_calendar;
using testing::run_doket;
using testing::run_doket_export;
using testing::RunResult;
using testing::slurp;
using testing::TempDir;
using testing::text_mode;
using namespace std::chrono;

// The second of the two lines a usage error prints; expect_usage_error compares it word for word.
constexpr std::string_view try_help = "Try 'doket-export --help' for more information.";

// Calendar dates have no arithmetic in days, so the local date is turned into a day count to which
// days{n} can be added. No time zone is applied.
sys_days day_of(const LocalToday& today) { return sys_days{today.date}; }

// Names are kept in a set because a folder is read in no fixed order. Comparing two such sets
// shows a file that was left behind as well as one that went missing.
std::set<std::string> folder_listing(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The lines of a program's output, CR LF or LF ended, without their ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // A last line without an end is still returned, and a line end at the very end of the text adds
  // no empty line after it.
  while (std::getline(in, line)) {
    // The carriage return is dropped only at the end of a line; one in the middle of a line would
    // stay and show up in a comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// doket's diagnostics as doket-export words them: the same lines after the
// program's name.
std::string as_export_diagnostics(const std::string& doket_err) {
  std::string out;
  for (const std::string& line : lines_of(doket_err)) {
    // This check is an EXPECT because a function that returns a value cannot use ASSERT. A line
    // with another prefix fails the calling test, and the loop goes on.
    EXPECT_EQ(line.rfind("doket: ", 0), 0U) << line;
    // "doket: " is 7 characters, so the rest of the line is taken from index 7 and set after the
    // longer name.
    out += "doket-export: " + line.substr(std::strlen("doket: ")) + "\n";
  }
  // lines_of removed the line ends, and text_mode is applied so that the result compares with what
  // a program wrote.
  return text_mode(out);
}

// The dates of an agenda's days: each day's block begins with its weekday
// and date, after an empty line.
std::vector<std::string> agenda_days(const std::string& agenda) {
  std::vector<std::string> dates;
  const std::vector<std::string> lines = lines_of(agenda);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // From a heading such as "Monday 2026-12-21" the part after the last space is kept,
    // "2026-12-21". The first line counts as a heading although no empty line precedes it.
    if (i == 0 || lines[i - 1].empty()) dates.push_back(lines[i].substr(lines[i].rfind(' ') + 1));
  }
  return dates;
}

// A diary for today and tomorrow, with a recurring entry every day.
std::string diary(const LocalToday& today) {
  // Exported whole as a calendar this makes five events: the note, two entries today, one tomorrow
  // and the recurring one. The note's comma and semicolon are characters iCalendar text has to
  // escape. The recurring entry comes last in the file, so a test that cuts bytes off the end
  // damages that entry and leaves the dated ones whole.
  return AppointmentFileBuilder::file({{.date = date_bytes(today.date),
                                        .note = "Pay the rent, 300; cash",
                                        .entries = {{.hour = 14, .minute = 15, .text = "Dentist"},
                                                    {.hour = 9, .minute = 30, .text = "Meeting"}}},
                                       {.date = date_bytes(year_month_day{day_of(today) + days{1}}),
                                        .entries = {{.hour = 10, .text = "Tomorrow"}}}},
                                      {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"}})
      .bytes();
}

// A header that is not an appointment file's.
std::string not_an_appointment_file() {
  AppointmentFileBuilder file;
  // The signature has its normal length and differs in letter case alone, and the rest of the file
  // is complete. A refusal can therefore have no cause but the signature.
  file.header({.signature_field = std::string("calendar 3/87\0", 14)}).end_marker().recurring({});
  return file.bytes();
}

// Texts are unescaped and sorted, so tests compare what the events say and not how or in which
// order the export wrote them.
std::vector<std::string> summaries(const testing::Component& calendar) {
  std::vector<std::string> texts;
  for (const testing::Component* event : calendar.all("VEVENT")) {
    const testing::Property* summary = event->find("SUMMARY");
    // An event without a summary is kept as "(none)" so that it shows in the comparison instead of
    // being passed over.
    texts.push_back(summary == nullptr ? "(none)" : *testing::unescape_text(summary->value));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// ---------------------------------------------------------------------------
// The same file, the same bytes.

// "/?" is how Windows users ask for help, and no Windows file name holds
// "?"; elsewhere it names a file like any other.
TEST(ExportBinary, SlashQuestionMarkAsksForTheHelpOnWindowsOnly) {
  // The output of --help is the reference for what "/?" must print on Windows. The ASSERT stops
  // the test if that reference itself could not be had.
  const RunResult help = run_doket_export({"--help"});
  ASSERT_EQ(help.status, 0);
  // Tried alone and after a valid option, since the help has to be recognized wherever the
  // argument stands.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, std::vector<std::string>{"--format=text", "/?"}}) {
    const RunResult result = run_doket_export(args);
#ifdef _WIN32
    EXPECT_EQ(result.out, help.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
#else
    // Elsewhere the argument is a file that cannot be opened: nothing is exported, and the status
    // is the same 255 that doket gives.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 255) << result.err;
#endif
  }
}

TEST(ExportBinary, TwoExportsOfAFileAreTheSameBytesStampedWithItsTime) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("diary.app", diary(today));
  // The file's time is set to 3 February 2001, 04:05:06 UTC, which must reappear as the stamp
  // 20010203T040506Z below. from_sys converts because the file system's clock may count from
  // another epoch than the system clock.
  std::filesystem::last_write_time(
      std::filesystem::path(path),
      file_clock::from_sys(sys_days{2001y / February / 3} + hours{4} + minutes{5} + seconds{6}));
  // Both runs see the same file and the same file time. A stamp taken from the clock, or
  // identifiers made at random, could make the second output differ.
  const RunResult first = run_doket_export({path});
  const RunResult second = run_doket_export({path});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, second.out);

  std::string why;
  const auto calendar = parse_calendar(first.out, &why);
  // The parse is asserted before anything is looked up in it, and why tells what the parser
  // objected to.
  ASSERT_TRUE(calendar) << why;
  ASSERT_NE(calendar->find("X-WR-CALNAME"), nullptr);
  // The calendar takes its name from the file's, "diary.app" without its extension.
  EXPECT_EQ(calendar->find("X-WR-CALNAME")->value, "diary");
  const auto events = calendar->all("VEVENT");
  EXPECT_EQ(events.size(), 5U) << "a note, three entries, a recurring entry";
  std::set<std::string> uids;
  for (const testing::Component* event : events) {
    ASSERT_NE(event->find("DTSTAMP"), nullptr);
    // Each event carries the file's time, converted to UTC, whatever the zone of the machine that
    // runs the test.
    EXPECT_EQ(event->find("DTSTAMP")->value, "20010203T040506Z");
    ASSERT_NE(event->find("UID"), nullptr);
    // insert reports false in second for a value already in the set, so two events that share an
    // identifier fail here.
    EXPECT_TRUE(uids.insert(event->find("UID")->value).second) << event->find("UID")->value;
  }
}

// ---------------------------------------------------------------------------
// --output.

// "--format=json" as a case's name: "Json".
std::string format_case_name(std::string_view option) {
  // What follows "=" becomes the name, with its first letter raised: "json" gives "Json". The
  // option itself could not serve, as test names may hold no dashes or equals signs. The
  // arithmetic expects a lower-case ASCII letter first.
  std::string name(option.substr(option.find('=') + 1));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// Each test gets a fresh fixture, and with it a folder and a diary of its own. Members are
// initialized in the order they are declared, so dir and today must stay ahead of the paths and
// the diary made from them.
class OutputFile : public ::testing::TestWithParam<const char*> {
 protected:
  // The export on standard output, in the form a file written with
  // --output holds it: on Windows an agenda file is UTF-8, as standard
  // output is in code page 65001.
  RunResult on_standard_output(const std::string& path) const {
#ifdef _WIN32
    if (std::string_view(format) == "--format=text") {
      return testing::run_in_code_page(65001, {testing::doket_export_binary(), format, path});
    }
#endif
    // The reference run differs from the tested one in the missing --output option alone.
    return run_doket_export({format, path});
  }

  const TempDir dir;
  const LocalToday today = local_today();
  const std::string diary_path = dir.write("diary.app", diary(today));
  // A path only: no file exists there until a test writes an earlier export or the program creates
  // one.
  const std::string target = dir.path("diary.out");
  // Short and unlike any export, so a file left alone, one replaced and one merely overwritten at
  // its start can be told apart.
  const std::string earlier = "an earlier export\r\n";
  // GoogleTest sets the parameter before it constructs the fixture, so it can already be read in a
  // member's initializer.
  const char* format = GetParam();
};

TEST_P(OutputFile, ReplacesAnEarlierExportWithWhatStandardOutputGets) {
  // The expected content is captured first, while the folder holds nothing but the diary.
  const RunResult to_standard_output = on_standard_output(diary_path);
  ASSERT_EQ(to_standard_output.status, 0);
  // An existing file has to be in place, for replacing one is the case under test.
  const std::string written = dir.write("diary.out", earlier);
  const RunResult to_file = run_doket_export({format, "--output=" + target, diary_path});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(to_file.err, "");
  // Equality of the whole content shows that nothing of the earlier export survives, not even
  // behind the new end.
  EXPECT_EQ(slurp(target), to_standard_output.out);
  // Exactly two names may remain; a temporary file left by the replacement would be a third.
  EXPECT_EQ(folder_listing(dir), (std::set<std::string>{"diary.app", "diary.out"}));
}

// The refusal must come before the target is touched, or a mistaken input would cost the user the
// previous export.
TEST_P(OutputFile, FileThatIsNoAppointmentFileLeavesTheEarlierExportAlone) {
  const std::string refused = dir.write("refused.app", not_an_appointment_file());
  const std::string written = dir.write("diary.out", earlier);
  // Taken after the earlier export was written and before the program runs, so that the comparison
  // at the end covers the program's doing alone.
  const std::set<std::string> before = folder_listing(dir);
  const RunResult result = run_doket_export({format, "--output=" + target, refused});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("doket-export: " + refused + ": not an appointment file: ", 0), 0U)
      << result.err;
  EXPECT_EQ(slurp(target), earlier);
  // No temporary file is left beside it.
  EXPECT_EQ(folder_listing(dir), before);
}

// Damage is treated otherwise than a refusal: what could be read is still an export, so the
// earlier file is replaced, and status 2 tells the caller that it is incomplete.
TEST_P(OutputFile, DamagedFileIsWrittenAsFarAsItWasRead) {
  const std::string bytes = diary(today);
  // Cut inside the recurring entry's text.
  const std::string cut = dir.write("cut.app", bytes.substr(0, bytes.size() - 2));
  const RunResult to_standard_output = on_standard_output(cut);
  // The reference run reports the damage with the same status, although it too delivers its
  // output.
  EXPECT_EQ(to_standard_output.status, 2);
  const std::string written = dir.write("diary.out", earlier);
  const RunResult to_file = run_doket_export({format, "--output=" + target, cut});
  EXPECT_EQ(to_file.status, 2);
  EXPECT_EQ(to_file.out, "");
  // The diagnostic names the input and its damage, so it must not depend on where the export goes.
  EXPECT_EQ(to_file.err, to_standard_output.err);
  // Guards the comparison that follows, which two empty results would pass as well.
  EXPECT_NE(to_standard_output.out, "");
  EXPECT_EQ(slurp(target), to_standard_output.out);
}

// The program creates the file but not the folder it belongs in. A mistyped path thus ends as an
// error and leaves no new folder behind.
TEST_P(OutputFile, FolderThatDoesNotExistIsAWriteError) {
  const std::string missing = dir.path("no such folder");
  const std::string in_missing = missing + "/diary.out";
  const RunResult result = run_doket_export({format, "--output=" + in_missing, diary_path});
  // A target that cannot be written shares status 3 with a failed write to standard output.
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  if (testing::posix_tools_available()) {
    EXPECT_EQ(result.err, "doket-export: " + in_missing + ": " + std::strerror(ENOENT) + "\n");
  } else {
    // The reason is the system's own message.
    const std::vector<std::string> lines = lines_of(result.err);
    // Asserted, because lines[0] is read right after it.
    ASSERT_EQ(lines.size(), 1U) << result.err;
    const std::string prefix = "doket-export: " + in_missing + ": ";
    EXPECT_EQ(lines[0].rfind(prefix, 0), 0U) << result.err;
    // The system's wording is not known here, so the test asks only that something follows the
    // prefix.
    EXPECT_GT(lines[0].size(), prefix.size()) << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(missing)));
}

// Each of the four formats runs through all the tests of this fixture, under the name that
// format_case_name makes from the option.
INSTANTIATE_TEST_SUITE_P(Formats, OutputFile,
                         ::testing::Values("--format=ics", "--format=text", "--format=json",
                                           "--format=html"),
                         [](const auto& test) { return format_case_name(test.param); });

// ---------------------------------------------------------------------------
// The command line.

// Status 1, nothing on standard output, and on standard error one line that
// says why, then the pointer to --help.
void expect_usage_error(const RunResult& result, const std::string& named) {
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> lines = lines_of(result.err);
  // Exactly two lines are allowed, and the ASSERT protects the uses of lines[0]. It can be used
  // because the function returns void; it ends this function, not the calling test.
  ASSERT_EQ(lines.size(), 2U) << result.err;
  // The whole output is rebuilt from its first line and compared, which also checks the line ends
  // that lines_of took away.
  EXPECT_EQ(result.err, text_mode(lines[0] + "\n" + std::string(try_help) + "\n"));
  EXPECT_EQ(lines[0].rfind("doket-export: ", 0), 0U) << lines[0];
  // The reason must contain the offending option or value, so a general message such as "bad
  // arguments" would not do.
  EXPECT_NE(lines[0].find(named), std::string::npos) << lines[0] << " does not name " << named;
}

// The rows are built before any temporary folder exists, so they hold this marker, and the test
// puts the real path in its place.
constexpr const char* the_diary = "<the diary>";

struct UsageCase {
  const char* name;
  // Passed in the order given, which matters for the rows about an option whose value is missing
  // or stands in the next argument.
  std::vector<std::string> args;  // the_diary stands for a sound file's path
  std::string named;              // what the reason must name
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// The expected error lies in the command line alone: wherever a row names the diary, the file is
// sound and would export without complaint.
TEST_P(UsageError, SaysWhyOnOneLineAndPointsToHelp) {
  const TempDir dir;
  const std::string path = dir.write("diary.app", diary(local_today()));
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    // Compares contents, as arg is a std::string. An argument equal to the marker is replaced
    // whole, and one that merely contains it would be left as it is.
    if (arg == the_diary) arg = path;
  }
  expect_usage_error(run_doket_export(args), GetParam().named);
}

// Several rows sit right at a limit. A record's year is one byte counted from 1900, so 1900 to
// 2155 can be written, and 1899-12-31 and 2156-01-01 are the nearest days outside. A duration runs
// from 1 to 1440 minutes, a whole day, so 0 and 1441 are refused. The rows with "missing.app" or a
// second file show that the command line is judged before a file is opened.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageError,
    ::testing::Values(
        UsageCase{"UnknownOption", {"--bogus", the_diary}, "--bogus"},
        UsageCase{"UnknownOptionBeforeAFileThatIsNotThere", {"--bogus", "missing.app"}, "--bogus"},
        UsageCase{"NoFile", {}, "FILE"},
        UsageCase{"NoFileAfterTheOptions", {"--format=text", "--from=today"}, "FILE"},
        UsageCase{"TwoFiles", {the_diary, "second.app"}, "second.app"},
        UsageCase{"FormatXml", {"--format=xml", the_diary}, "xml"},
        UsageCase{"FormatWithoutItsValue", {the_diary, "--format"}, "--format"},
        UsageCase{"February30", {"--from=2026-02-30", the_diary}, "'2026-02-30'"},
        UsageCase{"DayBeforeTheFirstYear", {"--from=1899-12-31", the_diary}, "'1899-12-31'"},
        UsageCase{"DayAfterTheLastYear", {"--to=2156-01-01", the_diary}, "'2156-01-01'"},
        UsageCase{"Tomorrow", {"--from", "tomorrow", the_diary}, "'tomorrow'"},
        UsageCase{"PlusAlone", {"--to=+", the_diary}, "'+'"},
        UsageCase{"PlusPlusOne", {"--from=++1", the_diary}, "'++1'"},
        UsageCase{"OneDigitMonthAndDay", {"--to", "2026-1-5", the_diary}, "'2026-1-5'"},
        UsageCase{"SlashBeforeTheMonth", {"--from=2026/12-22", the_diary}, "'2026/12-22'"},
        UsageCase{"SlashBeforeTheDay", {"--from=2026-12/22", the_diary}, "'2026-12/22'"},
        UsageCase{"FromAfterTo", {"--from=2026-12-23", "--to=2026-12-22", the_diary}, "--from"},
        UsageCase{"FromAfterToCountedFromToday", {"--from=+1", "--to=today", the_diary}, "--from"},
        UsageCase{"FromAfterToNamesBoth",
                  {"--from=2026-12-23", "--to=2026-12-22", the_diary},
                  "--from 2026-12-23 is after --to 2026-12-22"},
        UsageCase{"ToBeforeTheDefaultFrom",
                  {"--format=text", "--to=1999-12-20", the_diary},
                  "--to 1999-12-20 is before the default --from, today"},
        UsageCase{"FormatTwice",
                  {"--format=ics", "--format", "text", the_diary},
                  "--format is given twice"},
        UsageCase{"OutputTwice",
                  {"--output=a.ics", "--output=b.ics", the_diary},
                  "--output is given twice"},
        UsageCase{"EmptyOutputTakesNotTheNextArgument",
                  {"--output=", "--format=text", the_diary},
                  "--output is given an empty value"},
        UsageCase{"EmptyFrom", {"--from=", the_diary}, "--from is given an empty value"},
        UsageCase{"DurationOfNoTime",
                  {"--duration=0", the_diary},
                  "--duration: '0' is not a number of minutes from 1 to 1440"},
        UsageCase{"DurationPastADay", {"--duration=1441", the_diary}, "'1441'"},
        UsageCase{"DurationSigned", {"--duration=+5", the_diary}, "'+5'"},
        UsageCase{"DurationNotANumber", {"--duration=1h", the_diary}, "'1h'"},
        UsageCase{"DurationTwice",
                  {"--duration=5", "--duration=6", the_diary},
                  "--duration is given twice"},
        UsageCase{"DurationOfTheAgenda",
                  {"--format=text", "--duration=5", the_diary},
                  "--duration is for a calendar"},
        UsageCase{"DurationOfTheJsonAgenda",
                  {"--format=json", "--duration=5", the_diary},
                  "--duration is for a calendar"},
        UsageCase{"AllDaysOfTheTextAgenda",
                  {"--format=text", "--all-days", the_diary},
                  "--all-days is for --format=json"},
        UsageCase{"AllDaysOfTheCalendar",
                  {"--all-days", the_diary},
                  "--all-days is for --format=json"},
        UsageCase{"DurationOfTheMonths",
                  {"--format=html", "--duration=5", the_diary},
                  "--duration is for a calendar"},
        UsageCase{"WeekStartOfTheAgenda",
                  {"--format=text", "--week-start=sunday", the_diary},
                  "--week-start is for the month calendar (--format=html)"},
        UsageCase{"WeekStartOnTuesday",
                  {"--format=html", "--week-start=tuesday", the_diary},
                  "--week-start: 'tuesday' is not monday or sunday"},
        UsageCase{"MonthsToBeforeTheDefaultFrom",
                  {"--format=html", "--to=1999-12-20", the_diary},
                  "--to 1999-12-20 is before the default --from, the 1st of this month"},
        UsageCase{"EmptyTo", {the_diary, "--to="}, "--to is given an empty value"},
        UsageCase{"EmptyFormat",
                  {"--format=", "text", the_diary},
                  "--format is given an empty value"},
        UsageCase{"EmptyOutputAsTheNextArgument",
                  {"--output", "", the_diary},
                  "--output is given an empty value"},
        UsageCase{"ControlBytesOfAValueAreShownAsPathsAre",
                  {"--from=\x1b[2J", the_diary},
                  "'?[2J'"},
        UsageCase{"ControlBytesOfAnArgumentAreShownAsPathsAre", {the_diary, "a\a.app"}, "a?.app"}),
    testing::CaseName{});

TEST(ExportBinary, HelpAndVersionGoToStandardOutput) {
  const RunResult help = run_doket_export({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Each option must be mentioned, so adding an option to this list and forgetting the help text
  // fails with the option's name.
  for (const char* option : {"--format=FORMAT", "--from=DATE", "--to=DATE", "--output=FILE",
                             "--week-start=", "--duration=", "--all-days", "--verbose", "--help",
                             "--version", "FILE", "json", "html"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.out.find("TEXT"), std::string::npos) << help.out;
  // It fits a terminal of 80 columns, and a console window of 25 rows
  // keeps its Usage line in sight.
  for (const std::string& line : lines_of(help.out)) EXPECT_LE(line.size(), 80U) << line;
  // A console of 25 rows shows the text without scrolling its first line away, provided it stays
  // within this limit.
  EXPECT_LE(lines_of(help.out).size(), 25U);
  // It is the help whatever else the line holds.
  EXPECT_EQ(run_doket_export({"--format=text", "--help", "any.app"}).out, help.out);

  // Unlike a usage error, both questions are answered with status 0 and leave standard error
  // empty.
  const RunResult version = run_doket_export({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // The version comes from the build's own macro, so a new release needs no change here.
  EXPECT_EQ(version.out, text_mode(std::string("doket-export ") + DOKET_PROJECT_VERSION + "\n"));
}

TEST(ExportBinary, OptionValuesAfterAnEqualsSignOrAsTheNextArgument) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("diary.app", diary(today));
  // From yesterday to tomorrow makes three days. The range is computed from the same date the
  // diary was built for.
  const std::string from = date_text(day_of(today) - days{1});
  const std::string to = date_text(day_of(today) + days{1});
  // The two runs differ only in how values are attached to their options, so their outputs must be
  // equal, and so must their statuses.
  const RunResult joined =
      run_doket_export({"--format=text", "--from=" + from, "--to=" + to, path});
  const RunResult separate =
      run_doket_export({"--format", "text", "--from", from, "--to", to, path});
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(separate.status, 0);
  EXPECT_EQ(separate.out, joined.out);
  // The three days, each with its lunch.
  EXPECT_EQ(agenda_days(joined.out),
            (std::vector<std::string>{from, date_text(day_of(today)), to}));

  // Each spelling writes to a file of its own; with a shared one, a second run that wrote nothing
  // could pass on the first run's result.
  const std::string joined_file = dir.path("joined.ics");
  const std::string separate_file = dir.path("separate.ics");
  EXPECT_EQ(run_doket_export({"--output=" + joined_file, path}).status, 0);
  EXPECT_EQ(run_doket_export({"--output", separate_file, path}).status, 0);
  // Shows that there is something to compare before the two files are held equal.
  EXPECT_NE(slurp(joined_file), "");
  EXPECT_EQ(slurp(separate_file), slurp(joined_file));
}

// Runs in a folder for as long as it lives.
class InFolder {
 public:
  // The old folder is saved in the initializer, before the body changes it. The working folder
  // belongs to the whole process, and programs started meanwhile inherit it.
  explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  // Runs as well when an ASSERT leaves the test early, so later tests find the folder they expect.
  ~InFolder() { std::filesystem::current_path(saved_); }
  // A copy would change the folder back a second time, at a moment nobody chose, so copying is
  // ruled out.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

TEST(ExportBinary, DoubleDashEndsTheOptions) {
  const TempDir dir;
  const std::string path = dir.write("--weird", diary(local_today()));
  // Declared after dir and therefore destroyed before it: the process has left the temporary
  // folder by the time that folder is removed. Windows refuses to delete a folder that is in use
  // as the working one.
  const InFolder in_folder{std::filesystem::path(dir.path(""))};
  // The bare name is the point of the test. Given with its folder in front, the argument would not
  // begin with dashes and would need no "--".
  const RunResult after_dashes = run_doket_export({"--format=text", "--", "--weird"});
  EXPECT_EQ(after_dashes.status, 0);
  EXPECT_EQ(after_dashes.err, "");
  // An entry of the diary proves that the file was read, not merely that the arguments were
  // accepted.
  EXPECT_NE(after_dashes.out.find("Meeting"), std::string::npos) << after_dashes.out;
  // Without them it is an option, and the file is missing.
  expect_usage_error(run_doket_export({"--format=text", "--weird"}), "");
}

// ---------------------------------------------------------------------------
// Files refused, damaged, not opened, and items that are no day's.

class RefusedFile : public ::testing::TestWithParam<const char*> {};

// Compared with doket's own run on the same file, so the two programs cannot drift apart in what
// they say of a refused header.
TEST_P(RefusedFile, SaysWhatDoketSaysAndExportsNothing) {
  const TempDir dir;
  const std::string path = dir.write("refused.app", not_an_appointment_file());
  const RunResult doket = run_doket({path});
  const RunResult result = run_doket_export({GetParam(), path});
  // The status is the one doket itself gives for such a file, and no format writes so much as an
  // empty calendar or page.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, as_export_diagnostics(doket.err));
  // Checks the wording itself too, since the comparison above would also hold for some other
  // message on which both programs agreed.
  EXPECT_EQ(result.err.rfind("doket-export: " + path + ": not an appointment file: ", 0), 0U)
      << result.err;
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedFile,
                         ::testing::Values("--format=ics", "--format=text", "--format=json"),
                         [](const auto& test) { return format_case_name(test.param); });

// A file cut inside the text of its second recurring entry.
struct CutDiary {
  std::string bytes;
  // Built for the given day, so that both programs have something to list today: a note, two dated
  // entries and the first recurring entry come before the damage.
  explicit CutDiary(const LocalToday& today) {
    const std::string whole =
        AppointmentFileBuilder::file(
            {{.date = date_bytes(today.date),
              .note = "Figures due",
              .entries = {{.hour = 14, .text = "Dentist"}, {.hour = 9, .text = "Meeting"}}}},
            {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"},
             {.hour = 16, .rule = every_day_rule(), .text = "Tea with Sam"}})
            .bytes();
    // The last four bytes belong to the entry "Tea with Sam", so it is incomplete and must appear
    // in no output. "Lunch", the recurring entry before it, is whole and must be kept.
    bytes = whole.substr(0, whole.size() - 4);
  }
};

// Without --from the calendar begins on 1 January of the earliest year the
// dated section names, so that no recurring event starts before the file's
// own years.
struct DefaultRangeCase {
  const char* name;
  std::vector<int> years;  // of the dated records, in file order
  std::vector<std::string> args;
  // Written as the calendar writes it, for example 19870101T080000: the first day of the range at
  // the daily entry's 8:00.
  std::string first_start;  // the daily entry's DTSTART; empty: 1 January of this year
  // Counts the dated records that fall within the range, which can be fewer than years lists.
  std::size_t dated;        // dated events
  friend void PrintTo(const DefaultRangeCase& c, std::ostream* os) { *os << c.name; }
};

class DefaultRange : public ::testing::TestWithParam<DefaultRangeCase> {};

// The daily recurring entry serves as the probe: it falls on each day, so its first start is the
// first day of the range.
TEST_P(DefaultRange, BeginsWithTheFilesEarliestYear) {
  const DefaultRangeCase& c = GetParam();
  const TempDir dir;
  std::vector<DayRecordFields> records;
  for (const int year : c.years) {
    // The record's first byte is the year less 1900, so 1987 is stored as 87. Each record stands
    // for 14 March of its year.
    records.push_back({.date = {static_cast<std::uint8_t>(year - 1900), 3, 14},
                       .entries = {{.hour = 9, .text = "Dated " + std::to_string(year)}}});
  }
  // A record for no day names no year.
  records.push_back({.date = {70, 2, 30}, .entries = {{.hour = 9, .text = "Never"}}});
  const std::string path =
      dir.write("years.app", AppointmentFileBuilder::file(
                                 records, {{.hour = 8, .rule = every_day_rule(), .text = "Daily"}})
                                 .bytes());
  // The row's arguments are copied because the path, known only now, has to be added to them.
  std::vector<std::string> args = c.args;
  args.push_back(path);
  const RunResult result = run_doket_export(args);
  EXPECT_EQ(result.status, 0) << result.err;
  const auto calendar = parse_calendar(result.out);
  ASSERT_TRUE(calendar);
  // An empty first_start means the file names no year, and the range then begins on 1 January of
  // the current one.
  const std::string expected =
      c.first_start.empty()
          ? std::to_string(static_cast<int>(local_today().date.year())) + "0101T080000"
          : c.first_start;
  std::size_t dated = 0;
  for (const testing::Component* event : calendar->all("VEVENT")) {
    const std::string summary = event->find("SUMMARY")->value;
    // The daily entry is checked for its start, and anything else is counted as dated. The record
    // for 30 February would raise that count if it were exported.
    if (summary == "Daily") {
      EXPECT_EQ(event->find("DTSTART")->value, expected);
    } else {
      ++dated;
    }
  }
  EXPECT_EQ(dated, c.dated);
}

// In the first row the earliest year, 1987, is the third in the file, so taking the first record's
// year would fail. With --to=1950-06-30, before all the file's years, the range begins on 1
// January 1950, the year of --to. With --to=1990-06-30 it runs from 1987, and the 1992 record
// falls outside, leaving one. A given --from is used as it is, even in the middle of a year.
INSTANTIATE_TEST_SUITE_P(
    Files, DefaultRange,
    ::testing::Values(
        DefaultRangeCase{"EarliestYearAnywhereInTheFile",
                         {1990, 1992, 1987, 1991},
                         {},
                         "19870101T080000",
                         4},
        DefaultRangeCase{"NoDatedRecordsThisYear", {}, {}, "", 0},
        DefaultRangeCase{"ToBeforeTheFilesYears",
                         {1987},
                         {"--to=1950-06-30"},
                         "19500101T080000",
                         0},
        DefaultRangeCase{"ToWithinTheFilesYears",
                         {1987, 1992},
                         {"--to=1990-06-30"},
                         "19870101T080000",
                         1},
        DefaultRangeCase{"FromAsGiven", {1987}, {"--from=1986-05-01"}, "19860501T080000", 1}),
    testing::CaseName{});

// Every line but those that name the file or its time.
std::string without_name_and_stamp(const std::string& ics) {
  std::string kept;
  for (const std::string& line : lines_of(ics)) {
    // These two lines depend on how the file was given, and the rest of the calendar must not.
    // Line ends are made uniform on the way.
    if (!line.starts_with("X-WR-CALNAME:") && !line.starts_with("DTSTAMP:")) kept += line + "\n";
  }
  return kept;
}

TEST(ExportBinary, DashIsStandardInputAsFileAndStandardOutputAsOutput) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string bytes = diary(today);
  const std::string path = dir.write("diary.app", bytes);
  // Inside this folder a file mistakenly created under the name "-" would show up in the listing
  // compared further down.
  const InFolder in_folder{std::filesystem::path(dir.path(""))};
  const std::set<std::string> before = folder_listing(dir);

  // Floating: a zone's VTIMEZONE begins with the file's first year only for
  // a file that can be read twice.
  const RunResult named = run_doket_export({"--time-zone=floating", path});
  // The second argument is fed to the program as its standard input, so it gets the same bytes as
  // the file holds.
  const RunResult from_input =
      testing::run_program({testing::doket_export_binary(), "--time-zone=floating", "-"}, bytes);
  EXPECT_EQ(from_input.status, 0);
  EXPECT_EQ(from_input.err, "");
  // Makes sure the next comparison is not between two empty texts.
  EXPECT_NE(from_input.out, "");
  // Standard input has no file name and no file time, so the two lines made from them are left out
  // on both sides.
  EXPECT_EQ(without_name_and_stamp(from_input.out), without_name_and_stamp(named.out));
  // With no name to take from a path, the calendar gets this fixed one.
  EXPECT_NE(from_input.out.find("X-WR-CALNAME:appointments\r\n"), std::string::npos);

  const RunResult agenda = run_doket_export({"--format=text", path});
  // The text agenda carries neither a name nor a stamp, so here the outputs can be compared whole.
  EXPECT_EQ(testing::run_program({testing::doket_export_binary(), "--format=text", "-"}, bytes).out,
            agenda.out);
  for (const char* format : {"--format=ics", "--format=text"}) {
    // As a value of --output the dash means standard output, and the result must match a run
    // without the option.
    const RunResult to_dash = run_doket_export({format, "--output=-", path});
    EXPECT_EQ(to_dash.status, 0) << format;
    EXPECT_EQ(to_dash.out, run_doket_export({format, path}).out) << format;
  }
  EXPECT_EQ(folder_listing(dir), before) << "no file named -";

  // Read from a pipe, and damaged.
  if (testing::posix_tools_available()) {
    // After -c the word "bash" fills $0, the path is $1 and the program $2. A pipeline's status is
    // that of its last command, so piped.status is the export's own.
    const RunResult piped =
        testing::run_program({"bash", "-c", "cat \"$1\" | \"$2\" --format=text -", "bash", path,
                              testing::doket_export_binary()});
    EXPECT_EQ(piped.out, agenda.out);
    EXPECT_EQ(piped.status, 0);
  }
  // Damage must be reported for standard input as for a file. The message then says "standard
  // input" where a path would stand.
  const RunResult cut =
      testing::run_program({testing::doket_export_binary(), "-"}, CutDiary(today).bytes);
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.err.rfind("doket-export: standard input: damaged at byte ", 0), 0U) << cut.err;
}

TEST(DamagedFile, CalendarIsCompleteAndHoldsWhatWasRead) {
  const TempDir dir;
  const std::string path = dir.write("cut.app", CutDiary(local_today()).bytes);
  const RunResult doket = run_doket({path});
  // The reference run must have met the damage, or the comparison of diagnostics would prove
  // nothing.
  ASSERT_EQ(doket.status, 2);
  const RunResult result = run_doket_export({path});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, as_export_diagnostics(doket.err));
  EXPECT_NE(result.err.find(": damaged at byte "), std::string::npos) << result.err;
  std::string why;
  const auto calendar = parse_calendar(result.out, &why);
  // That the output parses at all is the first half of the test: the calendar is closed properly
  // although its source ended early.
  ASSERT_TRUE(calendar) << why;
  // Sorted by text. The entry that was cut, "Tea with Sam", must be absent rather than exported
  // with half its text.
  EXPECT_EQ(summaries(*calendar),
            (std::vector<std::string>{"Dentist", "Figures due", "Lunch", "Meeting"}));
}

TEST(NotOpened, SaysWhatDoketSaysAndExportsNothing) {
  const TempDir dir;
  // One path leads to no file, the other is the folder itself, so two different reasons are
  // compared between the programs.
  for (const std::string& path : {dir.path("missing.app"), dir.path("")}) {
    const RunResult doket = run_doket({path});
    // doket's refusal is the reference, so the test stops if doket did open the path.
    ASSERT_EQ(doket.status, 255) << path;
    const RunResult result = run_doket_export({path});
    EXPECT_EQ(result.status, 255) << path;
    EXPECT_EQ(result.out, "") << path;
    EXPECT_EQ(result.err, as_export_diagnostics(doket.err)) << path;
  }
}

TEST(LeftOut, IsSummarizedByKindAndWithVerboseNamedItemByItem) {
  const TempDir dir;
  const LocalToday today = local_today();
  AppointmentFileBuilder file;
  file.header();
  // The size before a record is added is the offset at which that record will begin. The same is
  // done for each position the verbose messages must name.
  const std::uint64_t month_13 = file.size();
  // The date bytes stand for 2026-13-05. The record is left out whole, and its entry at 9:00 is
  // not counted on its own.
  file.day({.date = {126, 13, 5}, .note = "Month 13", .entries = {{.hour = 9, .text = "Never"}}});
  const std::uint64_t february_30 = file.size();
  file.day({.date = {126, 2, 30}, .entries = {{.hour = 9, .text = "Never either"}}});
  const std::uint64_t todays = file.size();
  // The impossible hour comes first in the record, which fixes its offset, and the sound entry
  // after it shows that the rest of the record is still exported.
  file.day({.date = date_bytes(today.date),
            .entries = {{.hour = 25, .text = "At 25\tlate"}, {.hour = 9, .text = "Sound"}}});
  file.end_marker();
  // Taken after the end marker, so it is the recurring section's own first byte, from which the
  // offset of its entries is counted.
  const std::uint64_t section = file.size();
  // "Lunch" stands first on purpose: the offset of the bad entry then depends on the length of the
  // entry before it.
  file.recurring({{.hour = 12, .rule = every_day_rule(), .text = "Lunch"},
                  {.hour = 8, .minute = 60, .rule = every_day_rule(), .text = "At 8:60"}});
  const std::string path = dir.write("odd.app", file.bytes());

  const std::string said = "doket-export: " + path + ": ";
  // One line for each kind, with its own count and with the verb in agreement: "2 records are",
  // but "1 entry is".
  const std::string summary = said + "2 records are for no day; left out\n" + said +
                              "1 entry is at no time of day; left out\n" + said +
                              "1 recurring entry is at no time of day; left out\n";
  const RunResult result = run_doket_export({path});
  // Leaving out such items is neither damage nor an error, so the status stays 0 although standard
  // error is not empty.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, text_mode(summary));
  std::string why;
  const auto calendar = parse_calendar(result.out, &why);
  ASSERT_TRUE(calendar) << why;
  EXPECT_EQ(summaries(*calendar), (std::vector<std::string>{"Lunch", "Sound"}));

  // A record without a note has its first entry 17 bytes in; the recurring
  // section's first entry is 5 bytes in, and is 17 bytes and its text long.
  // The tab of a text shows as a path's would.
  const RunResult verbose = run_doket_export({"--verbose", path});
  EXPECT_EQ(verbose.status, 0);
  // The option adds lines to standard error and must leave the exported bytes alone.
  EXPECT_EQ(verbose.out, result.out);
  // Items come in file order, and the summary follows unchanged. The recurring entry's place is
  // the section's start plus 5, plus 17 and the 6 bytes that "Lunch" takes with its end, which
  // makes 28 bytes. Times are shown as stored, so the minute 60 appears as 8:60.
  EXPECT_EQ(verbose.err,
            text_mode(said + "the record at byte " + std::to_string(month_13) +
                      " is for 2026-13-05, which is no day; left out\n" + said +
                      "the record at byte " + std::to_string(february_30) +
                      " is for 2026-02-30, which is no day; left out\n" + said +
                      "the entry at byte " + std::to_string(todays + 17) +
                      " (\"At 25?late\") is at 25:00, which is no time of day; left out\n" + said +
                      "the recurring entry at byte " +
                      std::to_string(section + 5 + 17 + std::string("Lunch").size() + 1) +
                      " (\"At 8:60\") is at 8:60, which is no time of day; left out\n" + summary));
}

TEST(LeftOut, RecurringEntriesOnNoDayOfALimitedRangeAreOneLine) {
  const TempDir dir;
  // 15 June of every year.
  RecurringRule june = every_day_rule();
  // Pattern, first and last are all set to one value, month 6 here and day 15 below, which narrows
  // the daily rule to a single date in the year.
  june.month_pattern = june.first_month = june.last_month = 6;
  june.day_pattern = june.first_day = june.last_day = 15;
  june.weekday_pattern = 0;
  // Three hundred equal entries would give three hundred lines if each were reported on its own;
  // the test wants one line with the count.
  const std::vector<builder::RecurringEntryFields> junes(300,
                                                         {.hour = 9, .rule = june, .text = "June"});
  // The dated entry on 22 December 2026 lies inside the range used below, so the export has
  // something to show besides the entries it leaves out.
  const std::string path = dir.write(
      "june.app", AppointmentFileBuilder::file(
                      {{.date = {126, 12, 22}, .entries = {{.hour = 9, .text = "x"}}}}, junes)
                      .bytes());
  for (const char* format : {"--format=ics", "--format=text"}) {
    const RunResult result =
        run_doket_export({format, "--from=2026-12-01", "--to=2026-12-31", path});
    EXPECT_EQ(result.status, 0);
    // Only the calendar reports them. The agenda shows a few chosen days, and an entry that falls
    // on none of them is no news there, so its standard error must be empty.
    const std::string expected =
        std::string(format) == "--format=ics"
            ? "doket-export: " + path +
                  ": 300 recurring entries fall on no day from 2026-12-01 to 2026-12-31; left out\n"
            : "";
    EXPECT_EQ(result.err, text_mode(expected)) << format;
  }
}

// ---------------------------------------------------------------------------
// The agenda, and the days counted from today.

// doket's listing of today without its frame, the weekday's name first:
// the notes and the entries' lines, as doket-export's agenda shows them.
std::vector<std::string> doket_listing(const RunResult& doket) {
  std::vector<std::string> listing;
  bool in_listing = false;
  for (const std::string& line : lines_of(doket.out)) {
    // Whatever precedes the date line, such as the echo of the path, is passed over because
    // in_listing is still false.
    if (line.starts_with("Today is ")) {
      std::istringstream words(line);
      std::string today_word, is_word, weekday;
      // The third word is the weekday, which becomes the first element, as the heading of a day in
      // the agenda begins with it.
      words >> today_word >> is_word >> weekday;
      listing.push_back(weekday);
      in_listing = true;
    } else if (in_listing && !line.empty() && !line.starts_with(" More Appointments") &&
               !line.starts_with(" DAMAGED")) {
      // Empty lines, page breaks and the damage warning belong to doket's frame and were filtered
      // out by the condition above, so notes and entries are what remains.
      listing.push_back(line);
    }
  }
  return listing;
}

// Runs a program with LC_ALL set where there is env to set it; on Windows,
// where the console's code page stands for the locale, a UTF-8 locale is
// code page 65001.
RunResult run_in_locale(const std::string& locale, std::vector<std::string> argv) {
  if (testing::posix_tools_available()) {
    // Put in front of the program's own arguments, so that env starts it with this locale and the
    // test's own stays as it is.
    argv.insert(argv.begin(), {"env", "LC_ALL=" + locale});
  }
#ifdef _WIN32
  // The "C" case falls through to the plain run, which writes in the console's usual code page.
  if (locale != "C") return testing::run_in_code_page(65001, argv);
#endif
  return testing::run_program(argv);
}

class AgendaOfToday : public ::testing::TestWithParam<const char*> {};

// doket's listing is the reference for order, times and the rendering of characters, so the agenda
// is checked against the program and not against a copy of its rules.
TEST_P(AgendaOfToday, IsDoketsListingOfToday) {
  const std::string locale = GetParam();
  const TempDir dir;
  const LocalToday today = local_today();
  std::vector<builder::DatedEntryFields> entries;
  // Hours run 9, 10, 8 and again, so the file's order is not the listing's. Sixteen entries with
  // the daily one make seventeen, enough for doket to break the page. Byte 0x82 is an accented
  // letter in the old PC character set and 0x01 a control, so both kinds of conversion are
  // compared.
  for (int i = 1; i <= 16; ++i) {
    entries.push_back({.hour = static_cast<std::int8_t>(8 + i % 3),
                       .text = "Entry " + std::to_string(i) + ", caf\x82 \x01"});
  }
  const std::string path = dir.write(
      "diary.app",
      AppointmentFileBuilder::file({{.date = date_bytes(today.date),
                                     .note = "R\x82sum\x82 due; \xB0\xB1",
                                     .entries = entries},
                                    {.date = date_bytes(year_month_day{day_of(today) + days{1}}),
                                     .entries = {{.hour = 10, .text = "Tomorrow"}}}},
                                   {{.hour = 9, .rule = every_day_rule(), .text = "Daily at nine"}})
          .bytes());
  const RunResult doket = run_in_locale(locale, {testing::doket_binary(), path});
  ASSERT_EQ(doket.status, 0);
  const std::vector<std::string> listing = doket_listing(doket);
  // The weekday, the note and seventeen entries make 19 lines. A shorter listing would mean that
  // the page break cut something off.
  ASSERT_GT(listing.size(), 15U);
  // The agenda's heading has the date in year-month-day form, which doket's own date line does not
  // supply, so it is added from the clock reading.
  std::string block = listing[0] + " " + date_text(day_of(today)) + "\n";
  for (std::size_t i = 1; i < listing.size(); ++i) block += listing[i] + "\n";

  const RunResult agenda =
      run_in_locale(locale, {testing::doket_export_binary(), "--format=text", path});
  EXPECT_EQ(agenda.status, 0);
  EXPECT_EQ(agenda.err, "");
  // Today's block, then an empty line before tomorrow's.
  EXPECT_EQ(agenda.out.substr(0, text_mode(block + "\n").size()), text_mode(block + "\n"));
}

// Names for the cases are spelled out because a test's name may not contain the dot and dash of
// "C.UTF-8".
INSTANTIATE_TEST_SUITE_P(Locales, AgendaOfToday, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& test) {
                           return std::string(test.param) == "C" ? "Bytes" : "Utf8";
                         });

// The month calendar's default: this month, today marked, today's
// appointments as doket lists them; UTF-8 whatever the locale or the
// console's code page, with LF line ends on every system.
TEST(MonthsOfToday, AreThisMonthWithTodayMarkedAndTodaysListing) {
  const TempDir dir;
  const LocalToday today = local_today();
  // The texts hold "<", ">" and "&", which HTML must escape, and bytes of the old PC character
  // set, which must come out as UTF-8.
  const std::string path = dir.write(
      "diary.app", AppointmentFileBuilder::file(
                       {{.date = date_bytes(today.date),
                         .note = "R\x82sum\x82 <due>",
                         .entries = {{.hour = 14, .minute = 15, .text = "Dentist & caf\x82"},
                                     {.hour = 9, .minute = 30, .text = "Team meeting"}}}},
                       {{.hour = 9, .rule = every_day_rule(), .text = "Daily at nine"}})
                       .bytes());
  const RunResult months = run_doket_export({"--format=html", path});
  EXPECT_EQ(months.status, 0);
  EXPECT_EQ(months.err, "");
  EXPECT_EQ(months.out.rfind("<!DOCTYPE html>\n", 0), 0U);
  // One carriage return anywhere would show that the output had been translated to Windows line
  // ends.
  EXPECT_EQ(months.out.find('\r'), std::string::npos);
  // A year and a month without a day, from which the first and the last day are made. chrono::last
  // finds the length of the month, leap years included.
  const auto month = today.date.year() / today.date.month();
  const std::string first = date_text(sys_days{month / 1});
  const std::string last = date_text(sys_days{month / std::chrono::last});
  // The range in the title shows both ends of the default: the whole month, not the days from
  // today on.
  EXPECT_NE(months.out.find("<title>diary: " + first + " to " + last + "</title>"),
            std::string::npos);
  // The cell is compared as one piece, so the order inside it counts: the note first, then the
  // recurring entry at 09:00 ahead of 09:30, and 14:15 as 02:15p last, though it stands first in
  // the file.
  const std::string todays_cell =
      "<td class=\"day today\" aria-current=\"date\"><div class=\"date\"><time datetime=\"" +
      date_text(day_of(today)) + "\">" + std::to_string(unsigned{today.date.day()}) +
      "</time></div>\n<p class=\"note\">Résumé &lt;due&gt;</p>\n<ul>\n"
      "<li><span class=\"time\">09:00</span> Daily at nine</li>\n"
      "<li><span class=\"time\">09:30</span> Team meeting</li>\n"
      "<li><span class=\"time\">02:15p</span> Dentist &amp; café</li>\n</ul></td>";
  EXPECT_NE(months.out.find(todays_cell), std::string::npos) << months.out;
  // One cell for every day of the month, and no other.
  std::size_t cells = 0;
  // Each cell holds one time element with its date, so counting those counts the cells. Starting
  // one character further on finds the next.
  for (std::size_t at = months.out.find("<time datetime="); at != std::string::npos;
       at = months.out.find("<time datetime=", at + 1)) {
    ++cells;
  }
  // Between 28 and 31. Days of neighbouring months that fill up the first and last week must not
  // carry a date element, or the count would be higher.
  EXPECT_EQ(cells, unsigned{year_month_day_last{month / std::chrono::last}.day()});
}

TEST(DamagedFile, AgendaOfTodayIsDoketsListingOfWhatWasRead) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string path = dir.write("cut.app", CutDiary(today).bytes);
  const RunResult doket = run_doket({path});
  const std::vector<std::string> listing = doket_listing(doket);
  // The five lines are the weekday, the note, and the entries at 9, 12 and 14 o'clock; the entry
  // that was cut is missing.
  ASSERT_EQ(listing.size(), 5U) << doket.out;
  std::string agenda = listing[0] + " " + date_text(day_of(today)) + "\n";
  for (std::size_t i = 1; i < listing.size(); ++i) agenda += listing[i] + "\n";

  // The range is held to one day, since the agenda's default of seven would repeat the daily
  // "Lunch" on the days that follow.
  const RunResult result = run_doket_export({"--format=text", "--from=today", "--to=today", path});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, as_export_diagnostics(doket.err));
  // With a single day there is no empty line after the block, so the whole output can be compared.
  EXPECT_EQ(result.out, text_mode(agenda));
}

struct RelativeCase {
  const char* name;
  std::vector<std::string> options;
  // Both ends count: first -3 and last 2 stand for six days, from three days ago to the day after
  // tomorrow.
  int first;  // days from today
  int last;
  friend void PrintTo(const RelativeCase& c, std::ostream* os) { *os << c.name; }
};

class RelativeDates : public ::testing::TestWithParam<RelativeCase> {};

// Each day near today has a record, so the days that appear are decided by the options and not by
// gaps in the file.
TEST_P(RelativeDates, CountFromToday) {
  const TempDir dir;
  const LocalToday today = local_today();
  std::vector<DayRecordFields> days_around;
  // Twenty-one records, from ten days ago to ten days ahead. A note is enough to make a day
  // appear, and as an event it has a date without a time.
  for (int offset = -10; offset <= 10; ++offset) {
    days_around.push_back({.date = date_bytes(year_month_day{day_of(today) + days{offset}}),
                           .note = "Day " + std::to_string(offset)});
  }
  const std::string path =
      dir.write("around.app", AppointmentFileBuilder::file(days_around).bytes());
  std::vector<std::string> args = GetParam().options;
  args.push_back(path);
  const RunResult result = run_doket_export(args);
  ASSERT_EQ(result.status, 0) << result.err;

  std::vector<std::string> expected;
  for (int offset = GetParam().first; offset <= GetParam().last; ++offset) {
    expected.push_back(date_text(day_of(today) + days{offset}));
  }
  std::vector<std::string> shown;
  // The form of the output is told from its first characters, so the rows need not say which
  // format they ask for.
  if (result.out.starts_with("BEGIN:VCALENDAR")) {
    const auto calendar = parse_calendar(result.out);
    ASSERT_TRUE(calendar);
    for (const testing::Component* event : calendar->all("VEVENT")) {
      const std::string value = event->find("DTSTART")->value;  // YYYYMMDD
      // "20261222" is cut into 4, 2 and 2 digits and joined as "2026-12-22", the form date_text
      // gives for the expected days.
      shown.push_back(value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2));
    }
  } else if (result.out.starts_with("{")) {
    // The JSON agenda's days, each on a line of its own.
    for (const std::string& line : lines_of(result.out)) {
      // The opening {"date":" is 9 characters long, so the date's 10 characters begin at index 9.
      if (line.starts_with(R"({"date":")")) shown.push_back(line.substr(9, 10));
    }
  } else {
    shown = agenda_days(result.out);
  }
  // Order is compared along with the dates, so days that are listed twice or out of turn fail as
  // well.
  EXPECT_EQ(shown, expected);
}

// An agenda shows seven days unless --to is given, so --from=-8 alone ends at -2. A calendar has
// no such limit: from +9 it runs to the last record, ten days ahead, and with --to=-9 it begins at
// the first, ten days back. In the row with separate values "-1" follows --from as the next
// argument and must be read as its value, not as an option.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RelativeDates,
    ::testing::Values(
        RelativeCase{"AgendaIsTodayAndTheSixDaysAfter", {"--format=text"}, 0, 6},
        RelativeCase{"JsonIsTodayAndTheSixDaysAfter", {"--format=json"}, 0, 6},
        RelativeCase{"TodayToPlusSix", {"--format=text", "--from=today", "--to=+6"}, 0, 6},
        RelativeCase{"MinusToPlus", {"--format=text", "--from=-3", "--to=+2"}, -3, 2},
        RelativeCase{"FromAloneShowsSevenDays", {"--format=text", "--from=-8"}, -8, -2},
        RelativeCase{"SeparateValues", {"--format=text", "--from", "-1", "--to", "+1"}, -1, 1},
        RelativeCase{"ToToday", {"--format=text", "--from=-5", "--to=today"}, -5, 0},
        RelativeCase{"CalendarMinusToPlus", {"--from=-2", "--to=+2"}, -2, 2},
        RelativeCase{"CalendarFromPlusRunsToTheEnd", {"--from=+9"}, 9, 10},
        RelativeCase{"CalendarToMinusStartsAtTheBeginning", {"--to=-9"}, -10, -9}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
