// End-to-end: the real binary, its exact output and exit status. Files are
// built for the day the test runs.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "support/case_name.h"
#include "support/local_today.h"
#include "support/run_doket.h"
#ifdef _WIN32
#include "support/windows_console.h"
#endif

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DayRecordFields;
using builder::HeaderFields;
using testing::local_today;
using testing::LocalToday;
using testing::run_doket;
using testing::RunResult;
using testing::TempDir;
using testing::text_mode;

// Compared whole with the program's output, so a change to one character of the screen has to be
// made here too. Line ends are written as "\n"; text_mode is applied where the comparison is made.
const std::string usage_screen =
    "\nDOKET - Sidekick Plus Appointment File Printer Version 2.4\n"
    "Maintained by the doket project.\n"
    "Please report problems through the doket project's issue tracker.\n\n"
    "IF YOU LIKE THIS PROGRAM, AND FIND IT OF USE, THEN YOUR CONTRIBUTION WILL\n"
    "BE APPRECIATED.\n\n"
    "DOKET.EXE is a program written in C++ which will scan a Sidekick Plus\n"
    "appointment file and pick and sort appointments for the day specified\n"
    "by the system clock.  The sorted appointments are printed to the screen.\n\n"
    "USAGE:\n"
    "DOKET <path>\\<filename.ext>\n"
    "Where <path> is the path to the file and<filename.ext> is the filename\n"
    "and extension of the the appointment file to be printed.\n"
    "Example:doket \\skp\\personal.app\n\n";

// A record for `today`: each test reads the clock once, for its file and its
// expected "Today is" line alike, so that a run across midnight cannot
// disagree with itself.
DayRecordFields todays_record(const LocalToday& today,
                              std::vector<builder::DatedEntryFields> entries,
                              std::optional<std::string> note = std::nullopt) {
  // The designated initializers must keep the order in which the record's fields are declared.
  // Both vectors of data came in by value, so they are moved into the record; a note left at
  // nullopt gives a record without one.
  return {.date = builder::date_bytes(today.date),
          .note = std::move(note),
          .entries = std::move(entries)};
}

// A call without a file counts as a usage error, status 1, yet the screen goes to standard output
// and standard error stays empty.
TEST(DoketBinary, WithoutAnArgumentShowsTheUsageScreen) {
  const RunResult result = run_doket({});
  EXPECT_EQ(result.out, text_mode(usage_screen));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}

// "/?" is how Windows users ask for help, and no Windows file name holds
// "?"; elsewhere it names a file like any other.
TEST(DoketBinary, SlashQuestionMarkAsksForTheUsageScreenOnWindowsOnly) {
  // The argument is passed directly, not through a shell, so "?" reaches the program as it stands.
  const RunResult result = run_doket({"/?"});
#ifdef _WIN32
  EXPECT_EQ(result.out, text_mode(usage_screen));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
#else
  // Taken as a path, it is echoed like any other and then refused. The refusal ends without a line
  // end, and status 255 sets "not opened" apart from the usage error's 1.
  EXPECT_EQ(result.out, "\n/?\n file not opened");
  EXPECT_EQ(result.status, 255);
#endif
}

// Each row pairs a path with the reason expected for it, and one loop checks them all: the fixed
// refusal on standard output, the reason on standard error.
TEST(DoketBinary, FileThatCannotBeOpenedIsNotOpenedAndSaysWhy) {
  const TempDir dir;
  struct NotOpened {
    std::string path;
    std::string reason;
  };
#ifdef _WIN32
  const std::string folder_reason = "Is a folder";  // as Windows calls one
#else
  // Asking strerror here gives the C library's own wording, so the expectation holds whatever text
  // the platform has for this error.
  const std::string folder_reason = std::strerror(EISDIR);
#endif
  // dir.path("") names the temporary folder itself, which exists but is no file, so its reason
  // differs from the missing file's.
  std::vector<NotOpened> cases = {{dir.path("missing.app"), testing::missing_file_reason()},
                                  {dir.path(""), folder_reason}};
#ifndef _WIN32
  // Permissions do not bind root.
  if (geteuid() != 0) {
    // The content is a sound, empty appointment file, so nothing but its permissions can be the
    // cause of the refusal.
    const std::string locked = dir.write("locked.app", AppointmentFileBuilder::file({}).bytes());
    // Mode 0 takes read permission from the owner too, who is the user running the test.
    chmod(locked.c_str(), 0);
    cases.push_back({locked, std::strerror(EACCES)});
  }
#endif
  for (const NotOpened& c : cases) {
    // Each path gets a run of its own, since one call of doket lists a single file.
    const RunResult result = run_doket({c.path});
    EXPECT_EQ(result.out, text_mode("\n" + c.path + "\n file not opened")) << c.path;
    // Unlike the refusal on standard output, this line ends with a line end and carries the cause
    // after the path.
    EXPECT_EQ(result.err, text_mode("doket: " + c.path + ": " + c.reason + "\n"));
    EXPECT_EQ(result.status, 255) << c.path;
  }
}

// `doket FILE > log 2>&1`, as cron and scheduled tasks log: the listing and
// the diagnostic in the order they were written, the diagnostic on a line
// of its own though the path echo before it ends none.
TEST(DoketBinary, OneLogOfBothStreamsReadsInOrder) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string missing = dir.path("missing.app");
  // Three ways to fail are prepared: a file that is missing, one whose header is refused, and one
  // that is cut short. Each writes its diagnostic at a different point of the output.
  AppointmentFileBuilder bad_signature;
  // The explicit length 14 keeps the NUL at the end of the 13 letters, which a string made from
  // the literal alone would lose. Thus the field differs from a sound one in its letter case and
  // not in its length.
  bad_signature.header({.signature_field = std::string("calendar 3/87\0", 14)})
      .end_marker()
      .recurring({});
  const std::string not_a_file = dir.write("header.app", bad_signature.bytes());
  const std::string bytes =
      AppointmentFileBuilder::file({todays_record(today, {{.hour = 7, .text = "Early"}})}).bytes();
  // Dropping one byte leaves the last field of the file, the recurring section's count, incomplete
  // while today's record stays whole.
  const std::string cut = dir.write("cut.app", bytes.substr(0, bytes.size() - 1));
  struct LogCase {
    std::string path;
    std::string log;
  };
  // The diagnostic's place differs by case: after " file not opened", but before the verdict on a
  // refused header, and between the date line and the listing for a damaged file. A line end is
  // expected before "doket:" in each, which closes the line that standard output left open.
  const std::vector<LogCase> cases = {
      {missing, "\n" + missing + "\n file not opened\n" + "doket: " + missing + ": " +
                    testing::missing_file_reason() + "\n"},
      {not_a_file, "\n" + not_a_file + "\ndoket: " + not_a_file +
                       ": not an appointment file: the signature at byte 14 is not "
                       "\"CALENDAR 3/87\"\n"
                       "\n NOT A PROPER APPOINTMENT FILE"},
      {cut, "\n" + cut + today.line + "\ndoket: " + cut + ": damaged at byte " +
                std::to_string(bytes.size() - 1) +
                ": the recurring section's entry count (the section starts at byte " +
                std::to_string(bytes.size() - 5) + ") is cut off by the end of the file\n" +
                "\n07:00\tEarly\n"
                "\n DAMAGED APPOINTMENT FILE - SOME APPOINTMENTS MAY BE MISSING\n\n"},
  };
  for (const LogCase& c : cases) {
    // With one_log both streams arrive in result.out in the order they were written, so the err
    // member is not looked at here.
    const RunResult result =
        testing::run_program({testing::doket_binary(), c.path}, {.one_log = true});
    EXPECT_EQ(result.out, text_mode(c.log)) << c.path;
  }
}

// A day without appointments is a normal result and not an error, hence status 0 and the plain
// frame around an empty listing.
TEST(DoketBinary, EmptyAppointmentFileShowsTheDateOnly) {
  const TempDir dir;
  // The builder is given no day records and no recurring entries, but the file it makes still has
  // a header that doket accepts.
  const std::string path = dir.write("empty.app", AppointmentFileBuilder::file({}).bytes());
  const RunResult result = run_doket({path});
  EXPECT_EQ(result.out, text_mode("\n" + path + local_today().line + "\n\n\n"));
  EXPECT_EQ(result.status, 0);
}

TEST(DoketBinary, ListsTodaysAppointmentsSorted) {
  const TempDir dir;
  const auto today = local_today();
  // The order in the file differs from the order expected: 14:15 stands before 9:30, and the 12:00
  // entry comes from the recurring section. The listing is right only if both sections are merged
  // before sorting.
  const std::string path = dir.write(
      "personal.app", AppointmentFileBuilder::file(
                          {todays_record(today,
                                         {{.hour = 14, .minute = 15, .text = "Dentist"},
                                          {.hour = 9, .minute = 30, .text = "Meeting"}},
                                         "Pay the rent")},
                          {{.hour = 12, .rule = builder::every_day_rule(), .text = "Lunch"}})
                          .bytes());
  // Only the first argument counts.
  const RunResult result = run_doket({path, dir.path("ignored")});
  // The note comes first and has no time. Hours after noon are printed on a 12-hour clock with
  // "p", so 14:15 becomes 02:15p, while 12:00 stays 12:00 without the letter.
  EXPECT_EQ(result.out,
            text_mode("\n" + path + today.line +
                      "\nPay the rent\n09:30\tMeeting\n12:00\tLunch\n02:15p\tDentist\n\n\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(DoketBinary, ReadsAPipeAsItReadsAFile) {
  // The pipe is made by bash, so the test is skipped where the POSIX tools cannot be had.
  if (!testing::posix_tools_available()) {
    GTEST_SKIP() << "needs bash's process substitution; reading without seeking is tested "
                    "on a non-seeking source in the unit tests";
  }
  const TempDir dir;
  const LocalToday today = local_today();
  std::vector<DayRecordFields> days;
  // Records for other days larger than any buffer, to be read past.
  for (int i = 1; i <= 3; ++i) {
    // The dates are 1, 2 and 3 January 1901, the first byte counting years from 1900, so none of
    // them is today. Together the three records put 900,000 bytes of padding in the way.
    days.push_back({.date = {1, 1, static_cast<std::uint8_t>(i)}, .padding = 300'000});
  }
  // Today's record goes last: it is found only by a reader that has passed all the padding, which
  // on a pipe cannot be done by seeking.
  days.push_back(todays_record(today, {{.hour = 8, .text = "Through the pipe"}}));
  const std::string path = dir.write("big.app", AppointmentFileBuilder::file(days).bytes());
  const RunResult from_file = run_doket({path});
  // After -c, bash takes the binary as $0 and the file as $1. The <(...) part becomes the name of
  // a pipe that cat fills, and exec puts doket in the shell's place, so the status returned is
  // doket's own.
  const RunResult from_pipe = testing::run_program({"bash", "-c", "exec \"$0\" <(cat \"$1\")",
                                                    testing::doket_binary(), path});
  ASSERT_EQ(from_file.status, 0);
  // Checked on its own first, since two listings that both lacked the entry would still be equal
  // below.
  EXPECT_NE(from_file.out.find("08:00\tThrough the pipe\n"), std::string::npos);
  EXPECT_EQ(from_pipe.status, 0);
  // The first lines differ, because one run echoes the file's path and the other the pipe's name.
  // Both outputs are therefore compared from the date line on.
  EXPECT_EQ(from_pipe.out.substr(from_pipe.out.find("\n\nToday")),
            from_file.out.substr(from_file.out.find("\n\nToday")));
}

// The prompts of a long listing must not stop a run that has nobody to answer them: at the end of
// standard input the listing goes on to its last entry.
TEST(DoketBinary, PagesWithStandardInputAtItsEnd) {
  const TempDir dir;
  const LocalToday today = local_today();
  std::vector<builder::DatedEntryFields> entries;
  // All thirty share one hour, so the expected order 1, 2, 3 is the file's order. Sorting by text
  // as well would put 10 before 2 and fail the test.
  for (int i = 1; i <= 30; ++i) entries.push_back({.hour = 8, .text = std::to_string(i)});
  const std::string path =
      dir.write("busy.app", AppointmentFileBuilder::file({todays_record(today, entries)}).bytes());
  const RunResult result = run_doket({path});
  // The listing opens with an empty line, and the loop below adds the page breaks and entries as
  // doket prints them.
  std::string listing = "\n";
  for (int i = 1; i <= 30; ++i) {
    // Output is not a screen: the page breaks clear nothing.
    if (i % 15 == 0) listing += "\n More Appointments Press Return to Continue\n\n\n\n";
    // The break is added before the entry, so it stands ahead of entries 15 and 30: the first page
    // holds 14 entries, the second 15, and the last one.
    listing += "08:00\t" + std::to_string(i) + "\n";
  }
  EXPECT_EQ(result.out, text_mode("\n" + path + today.line + listing + "\n\n"));
  EXPECT_EQ(result.status, 0);
}

// Damage does not discard what was read before it. The listing still appears, with a warning on
// standard output for the reader and the exact place on standard error.
TEST(DoketBinary, DamagedFileListsWhatItCouldAndSaysSo) {
  const TempDir dir;
  const LocalToday today = local_today();
  const std::string bytes =
      AppointmentFileBuilder::file({todays_record(today, {{.hour = 7, .text = "Early"}})}).bytes();
  // Cut inside the recurring section's count.
  const std::string path = dir.write("cut.app", bytes.substr(0, bytes.size() - 1));
  const RunResult result = run_doket({path});
  // "Early" lies ahead of the cut and is listed; the warning stands after the listing, where a
  // reader would otherwise take it as complete.
  EXPECT_EQ(result.out,
            text_mode("\n" + path + today.line +
                      "\n07:00\tEarly\n"
                      "\n DAMAGED APPOINTMENT FILE - SOME APPOINTMENTS MAY BE MISSING\n\n"));
  // Both offsets follow from the whole file's size. Were that 100 bytes, the cut file would hold
  // 99, the damage would be reported at byte 99, and the recurring section would start at byte 95.
  EXPECT_EQ(result.err,
            text_mode("doket: " + path + ": damaged at byte " + std::to_string(bytes.size() - 1) +
                      ": the recurring section's entry count (the section starts at byte " +
                      std::to_string(bytes.size() - 5) + ") is cut off by the end of the file\n"));
  // Status 2 is what a refused header gives too, so a script can tell unusable or incomplete data
  // from a file that was not opened, which is 255.
  EXPECT_EQ(result.status, 2);
}

TEST(DoketBinary, ControlBytesFromTheFileNeverReachTheTerminal) {
  const TempDir dir;
  const LocalToday today = local_today();
  // The note and the entry carry real terminal sequences: ESC ]0; ... BEL sets a window title and
  // ESC [2J clears the screen. Both ways a text can enter the listing are thus covered.
  const std::string path = dir.write(
      "hostile.app",
      AppointmentFileBuilder::file(
          {todays_record(today, {{.hour = 7, .text = "\x1b[2Jgone\x07"}}, "\x1b]0;title\x07")})
          .bytes());
  // Redirected with no console, Windows writes the OEM code page: control
  // bytes show as "?" there, as in a locale without UTF-8.
  const RunResult plain =
      testing::posix_tools_available()
          ? testing::run_program({"env", "LC_ALL=C", testing::doket_binary(), path})
          : run_doket({path});
  // One "?" replaces each control byte, and the printable rest, such as "[2J", stays. Without its
  // ESC a terminal shows that as plain text. A search is used because the path and date lines come
  // first.
  EXPECT_NE(plain.out.find(text_mode("\n?]0;title?\n07:00\t?[2Jgone?\n")), std::string::npos)
      << plain.out;
#ifdef _WIN32
  // Redirected in code page 65001, as a UTF-8 locale renders it.
  const RunResult utf8 = testing::run_in_code_page(65001, {testing::doket_binary(), path});
#else
  const RunResult utf8 =
      testing::run_program({"env", "LC_ALL=C.UTF-8", testing::doket_binary(), path});
#endif
  // Where UTF-8 can be written, the same two bytes appear as the pictures the old PC character set
  // has for them: 0x1B as a left arrow and 0x07 as a bullet. No control byte is left in either
  // form.
  EXPECT_NE(utf8.out.find(text_mode("\n←]0;title•\n07:00\t←[2Jgone•\n")), std::string::npos)
      << utf8.out;
}

// One locale and the echo expected in it. The file name is the same for all rows, so the
// differences between rows come from the locale alone.
struct EchoCase {
  const char* name;
  const char* locale;  // as env sets it
  std::string echo;    // of hostile_name
  // GoogleTest finds this friend by argument-dependent lookup and prints the row's name in
  // messages instead of the bytes of the struct.
  friend void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }
};

// Controls of every kind (a right-to-left override among them), malformed
// UTF-8, and characters that must pass.
const std::string hostile_name =
    "\x1b[2J\x07\t\x7f\xc2\x9b\xe0\x80\xaf\xe2\x80\xae caf\xc3\xa9 \xe2\x82\xac.app";

// The fixture has no state; it exists to give TEST_P its parameter type.
class PathEcho : public ::testing::TestWithParam<EchoCase> {};

// Two things are kept apart here: the bytes used to open the file, which must be unchanged, and
// the text shown to the user, in which controls are replaced.
TEST_P(PathEcho, HostileFileNameIsOpenedAsTypedAndEchoedSafely) {
  if (!testing::posix_tools_available()) {
    GTEST_SKIP() << "Windows file names cannot hold control bytes; render_path is unit-tested";
  }
  const TempDir dir;
  const auto today = local_today();
  // The file exists under the hostile name itself, so the status 0 below proves that doket opened
  // it with its bytes untouched.
  const std::string path = dir.write(hostile_name, AppointmentFileBuilder::file({}).bytes());
  // env sets the locale for this one child process and leaves the test's own as it is.
  const RunResult result =
      testing::run_program({"env", GetParam().locale, testing::doket_binary(), path});
  // Only the file's name is rewritten; the folder in front of it is expected as it stands.
  const std::string echoed = dir.path(GetParam().echo);
  EXPECT_EQ(result.out, "\n" + echoed + today.line + "\n\n\n");
  EXPECT_EQ(result.status, 0);
  // Standard error names the path as the echo does.
  const RunResult missing =
      testing::run_program({"env", GetParam().locale, testing::doket_binary(), path + ".gone"});
  // With ".gone" added no such file exists, and the reason must follow a path rendered exactly as
  // in the echo.
  EXPECT_EQ(missing.err, "doket: " + echoed + ".gone: " + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(missing.status, 255);
}

// In the C locale each byte is judged alone: 0x80 to 0x9F become "?", and higher bytes pass. So
// the euro sign, E2 82 AC, turns into E2 ? AC, while both bytes of the accented letter survive. In
// UTF-8 whole characters are judged, so the euro sign passes, U+009B becomes one "?", and the
// malformed three-byte sequence gives three.
INSTANTIATE_TEST_SUITE_P(
    Locales, PathEcho,
    ::testing::Values(EchoCase{"Bytes", "LC_ALL=C",
                               "?[2J???\xc2?\xe0?\xaf\xe2?\xae caf\xc3\xa9 \xe2?\xac.app"},
                      EchoCase{"Utf8", "LC_ALL=C.UTF-8",
                               "?[2J???"  // ESC, BEL, tab, DEL
                               "?"        // U+009B
                               "???"      // overlong '/'
                               "?"        // U+202E
                               " caf\xc3\xa9 \xe2\x82\xac.app"}),
    testing::CaseName{});

// The invisible format characters a terminal acts on, in a file's name,
// become "?" in every line that names it: doket's echo and its diagnostic,
// doket-export's diagnostic on the file and on its --output, its usage
// error. U+200D, which scripts and emoji need, passes.
struct InvisibleCase {
  const char* name;
  std::string character;  // UTF-8
  // Equal to character in a row where the character must pass, which the test uses to decide on
  // its last check.
  std::string shown;
  friend void PrintTo(const InvisibleCase& c, std::ostream* os) { *os << c.name; }
};

// Carries nothing but the parameter type for the rows below.
class InvisibleControlInAName : public ::testing::TestWithParam<InvisibleCase> {};

TEST_P(InvisibleControlInAName, IsAQuestionMarkInEveryMessage) {
  if (!testing::posix_tools_available()) {
    GTEST_SKIP() << "env sets the locale; render_path is unit-tested";
  }
  const InvisibleCase& row = GetParam();
  const TempDir dir;
  const LocalToday today = local_today();
  // The character stands between two letters, so a name that merely lost it, "ab.app", would not
  // match the expected "a?b.app".
  const std::string path =
      dir.write("a" + row.character + "b.app", AppointmentFileBuilder::file({}).bytes());
  const std::string shown = dir.path("a" + row.shown + "b.app");
  // Takes the arguments by value, so that env and its setting can be put in front without touching
  // the caller's list.
  const auto run = [](std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", "LC_ALL=C.UTF-8"});
    return testing::run_program(argv);
  };
  const RunResult listed = run({testing::doket_binary(), path});
  EXPECT_EQ(listed.out, "\n" + shown + today.line + "\n\n\n");
  const std::string reason = std::string(": ") + std::strerror(ENOENT) + "\n";
  const RunResult missing = run({testing::doket_binary(), path + ".gone"});
  EXPECT_EQ(missing.err, "doket: " + shown + ".gone" + reason);
  // The same missing path goes to the second program, whose message may differ from doket's in the
  // program's name alone.
  const RunResult exported = run({testing::doket_export_binary(), path + ".gone"});
  EXPECT_EQ(exported.err, "doket-export: " + shown + ".gone" + reason);
  // The output path goes through a regular file as if it were a folder, which fails with ENOTDIR.
  // This brings the name into a message about --output while the input file itself is sound.
  const RunResult output =
      run({testing::doket_export_binary(), "--output=" + path + "/x.ics", path});
  EXPECT_EQ(output.err, "doket-export: " + shown + "/x.ics: " + std::strerror(ENOTDIR) + "\n");
  // The character alone is no date, so the usage error has to quote it as the value of --from.
  const RunResult usage = run({testing::doket_export_binary(), "--from=" + row.character, path});
  EXPECT_NE(usage.err.find(row.shown), std::string::npos) << usage.err;
  // For the row whose character passes, both strings are the same, and this check would contradict
  // the one above it.
  if (row.shown != row.character) {
    EXPECT_EQ(usage.err.find(row.character), std::string::npos) << usage.err;
  }
}

// Whether the character takes two bytes in UTF-8, as U+061C does, or three, it becomes a single
// "?". The last row is the exception that passes unchanged, which guards against replacing
// invisible characters wholesale.
INSTANTIATE_TEST_SUITE_P(
    Characters, InvisibleControlInAName,
    ::testing::Values(InvisibleCase{"ArabicLetterMark", "\xd8\x9c", "?"},
                      InvisibleCase{"LeftToRightMark", "\xe2\x80\x8e", "?"},
                      InvisibleCase{"RightToLeftMark", "\xe2\x80\x8f", "?"},
                      InvisibleCase{"LeftToRightEmbedding", "\xe2\x80\xaa", "?"},
                      InvisibleCase{"RightToLeftOverride", "\xe2\x80\xae", "?"},
                      InvisibleCase{"LeftToRightIsolate", "\xe2\x81\xa6", "?"},
                      InvisibleCase{"PopDirectionalIsolate", "\xe2\x81\xa9", "?"},
                      InvisibleCase{"LineSeparator", "\xe2\x80\xa8", "?"},
                      InvisibleCase{"ParagraphSeparator", "\xe2\x80\xa9", "?"},
                      InvisibleCase{"ZeroWidthSpace", "\xe2\x80\x8b", "?"},
                      InvisibleCase{"ByteOrderMark", "\xef\xbb\xbf", "?"},
                      InvisibleCase{"ZeroWidthJoinerPasses", "\xe2\x80\x8d", "\xe2\x80\x8d"}),
    testing::CaseName{});

TEST(DoketBinary, WriteErrorIsReportedOnStandardError) {
  if (!testing::posix_tools_available()) {
    GTEST_SKIP() << "Windows has no /dev/full; its write errors are WriteError.* there";
  }
  const TempDir dir;
  const std::string path = dir.write("empty.app", AppointmentFileBuilder::file({}).bytes());
  // The third argument is where standard output goes. On /dev/full the open succeeds and writing
  // fails with ENOSPC, as on a full disk.
  const RunResult result = run_doket({path}, "", "/dev/full");
  // Status 3 is for output that could not be written; the appointment file itself was read without
  // fault.
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, std::string("doket: write error: ") + std::strerror(ENOSPC) + "\n");
}

// A reader that leaves early, as head or a pager does, is no error to report: the process ends by
// the signal and prints no message.
TEST(DoketBinary, ClosedPipeEndsQuietly) {
  if (!testing::posix_tools_available()) {
    GTEST_SKIP() << "SIGPIPE is POSIX's; Windows's closed pipes are ClosedPipe.* there";
  }
  const TempDir dir;
  const LocalToday today = local_today();
  std::vector<builder::DatedEntryFields> entries;
  entries.reserve(4000);
  // Far more than a pipe holds.
  for (int i = 0; i < 4000; ++i) entries.push_back({.hour = 8, .text = std::string(30, 'x')});
  const std::string path =
      dir.write("long.app", AppointmentFileBuilder::file({todays_record(today, entries)}).bytes());
  // A line such as "08:00", a tab, thirty letters and a line end takes 37 bytes, so 4000 of them
  // make 148,000, more than the 65,536 a Linux pipe holds by default. head leaves after one byte,
  // and doket must then meet the closed pipe. PIPESTATUS[0] is the status of doket, the first
  // command in the pipeline.
  const RunResult result = testing::run_program(
      {"bash", "-c", "\"$0\" \"$1\" | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}",
       testing::doket_binary(), path});
  EXPECT_EQ(result.out, "141\n");  // 128 + SIGPIPE
  // Contrast this with the full device above: a closed pipe must not produce a "write error" line.
  EXPECT_EQ(result.err, "");
}

struct HeaderCase {
  const char* name;
  // The builder's fields for the header; those a row does not name keep the builder's defaults.
  HeaderFields header;
  bool accepted;
  const char* reason = "";  // why a rejected header is rejected
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

// Parameterized cases run under the name Headers/HeaderCheck, so the plain HeaderCheck test
// further down belongs to a suite of its own.
class HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCheck, AcceptsOnlyTheAppointmentFileSignature) {
  const TempDir dir;
  AppointmentFileBuilder file;
  // End marker and an empty recurring section complete the file, so the header alone decides the
  // outcome.
  file.header(GetParam().header).end_marker().recurring({});
  const std::string path = dir.write("header.app", file.bytes());
  const RunResult result = run_doket({path});
  if (GetParam().accepted) {
    EXPECT_EQ(result.out, text_mode("\n" + path + local_today().line + "\n\n\n"));
    EXPECT_EQ(result.status, 0);
  } else {
    // No date line is expected here: a refused file gets its path and the verdict, and the verdict
    // ends without a line end.
    EXPECT_EQ(result.out, text_mode("\n" + path + "\n NOT A PROPER APPOINTMENT FILE"));
    EXPECT_EQ(result.err, text_mode("doket: " + path + ": not an appointment file: " +
                                    std::string(GetParam().reason) + "\n"));
    EXPECT_EQ(result.status, 2);
  }
}

// The header's cases are check_header's (header_test.cpp); these show the
// binary's answer to each outcome.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderCheck,
    ::testing::Values(HeaderCase{"Length16WithNul",
                                 {.signature_field = std::string("CALENDAR 3/87\0", 14)},
                                 true},
                      HeaderCase{"LowerCase",
                                 {.signature_field = std::string("calendar 3/87\0", 14)},
                                 false,
                                 "the signature at byte 14 is not \"CALENDAR 3/87\""}),
    testing::CaseName{});

// Tries each length from an empty file up to one byte short of the whole header, so that no
// field's boundary is a place where a cut goes unnoticed.
TEST(HeaderCheck, FileCutInsideTheHeaderIsRejected) {
  const TempDir dir;
  AppointmentFileBuilder file;
  // Nothing is added after the header, so bytes() is the header alone and each shorter prefix ends
  // inside it.
  file.header({.date_block_length = 5});
  const std::string header = file.bytes();
  // The full length is left out on purpose, for a whole header would no longer be cut inside.
  for (std::size_t size = 0; size < header.size(); ++size) {
    const std::string path = dir.write("cut.app", header.substr(0, size));
    const RunResult result = run_doket({path});
    EXPECT_EQ(result.out, text_mode("\n" + path + "\n NOT A PROPER APPOINTMENT FILE")) << size;
    // The byte reported is the length of the cut file: an empty file ends at byte 0, one of 10
    // bytes at byte 10.
    EXPECT_EQ(result.err, text_mode("doket: " + path +
                                    ": not an appointment file: the file ends "
                                    "inside its header, at byte " +
                                    std::to_string(size) + "\n"));
    EXPECT_EQ(result.status, 2) << size;
  }
}

}  // namespace
}  // namespace doket
