// End-to-end: doket-export --format=vdir on a folder, run after run: what
// the files hold against the iCalendar export, what a run rewrites, removes
// and leaves alone, and its exit status. Files are built for the day the
// test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "appointment_file_builder.h"
#include "support/ics_reading.h"
#include "support/local_today.h"
#include "support/run_doket.h"
#include "support/sanitizers.h"
#include "support/slurp.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::DayRecordFields;
using builder::every_day_rule;
using builder::RecurringEntryFields;
using testing::local_today;
using testing::LocalToday;
using testing::parse_calendar;
using testing::run_doket_export;
using testing::RunResult;
using testing::slurp;
using testing::TempDir;
using namespace std::chrono;
namespace fs = std::filesystem;

constexpr const char* manifest = ".doket-export-manifest";
constexpr const char* cache = ".doket-export-cache";

// AddressSanitizer, when the programs are built with it, reserves terabytes
// of address space: a run cannot be bounded by it.
using testing::address_sanitizer;

// What the folder holds: each file's bytes and modification time. The
// cache is left out: it records the files' identities, which a test's own
// changes to them change too.
struct FileState {
  std::string bytes;
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};
using FolderState = std::map<std::string, FileState>;

FolderState state_of(const std::string& folder) {
  FolderState state;
  for (const auto& entry : fs::directory_iterator(fs::path(folder))) {
    if (entry.path().filename() == cache) continue;
    state[entry.path().filename().string()] = {slurp(entry.path()),
                                               fs::last_write_time(entry.path())};
  }
  return state;
}

// Sets every file's modification time far back, so that a rewrite shows.
void age(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(fs::path(folder))) {
    fs::last_write_time(entry.path(),
                        file_clock::from_sys(sys_seconds{sys_days{2001y / February / 3}}));
  }
}

// The names of the folder's files that differ between two states, or are in
// one only.
std::vector<std::string> differing(const FolderState& a, const FolderState& b) {
  std::vector<std::string> names;
  for (const auto& [name, file] : a) {
    if (!b.contains(name) || !(b.at(name) == file)) names.push_back(name);
  }
  for (const auto& [name, file] : b) {
    if (!a.contains(name)) names.push_back(name);
  }
  return names;
}

// A file name's %XX escapes undone and its ".ics" taken off.
std::string uid_of_file_name(const std::string& name) {
  EXPECT_TRUE(name.ends_with(".ics")) << name;
  const std::string stem = name.substr(0, name.size() - 4);
  std::string uid;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (stem[i] == '%' && i + 2 < stem.size()) {
      uid.push_back(static_cast<char>(std::stoi(stem.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      uid.push_back(stem[i]);
    }
  }
  return uid;
}

using Event = std::vector<std::tuple<std::string, std::string, std::string>>;

Event event_of(const testing::Component& vevent) {
  Event properties;
  for (const testing::Property& p : vevent.properties) {
    properties.emplace_back(p.name, p.params, p.value);
  }
  return properties;
}

std::string summary_of(const std::string& calendar_text) {
  const auto calendar = parse_calendar(calendar_text);
  if (!calendar || calendar->all("VEVENT").empty()) return "(no event)";
  const testing::Property* summary = calendar->all("VEVENT").front()->find("SUMMARY");
  return summary == nullptr ? "(no summary)" : *testing::unescape_text(summary->value);
}

struct Diary {
  explicit Diary(const LocalToday& local) : day(sys_days{local.date}) {}

  [[nodiscard]] std::string bytes() const {
    return AppointmentFileBuilder::file(records, recurring).bytes();
  }

  sys_days day;
  std::vector<DayRecordFields> records{{.date = date_bytes(year_month_day{day}),
                                        .note = "Pay the rent, 300; cash",
                                        .entries = {{.hour = 14, .minute = 15, .text = "Dentist"},
                                                    {.hour = 9, .minute = 30, .text = "Meeting"}}},
                                       {.date = date_bytes(year_month_day{day + days{1}}),
                                        .entries = {{.hour = 10, .text = "Train to Leeds"}}},
                                       {.date = date_bytes(year_month_day{day + days{40}}),
                                        .entries = {{.hour = 8, .text = "Later"}}}};
  std::vector<RecurringEntryFields> recurring{
      {.hour = 12, .rule = every_day_rule(), .text = "Lunch"}};
};

class VdirRun : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args{"--format=vdir", "--output=" + folder, "--verbose"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return run_doket_export(args);
  }
  void write_diary() const { std::ignore = dir.write("diary.app", diary.bytes()); }
  [[nodiscard]] std::string counts(int written, int unchanged, int removed) const {
    return testing::text_mode("doket-export: " + folder + ": " + std::to_string(written) +
                              " written, " + std::to_string(unchanged) + " unchanged, " +
                              std::to_string(removed) + " removed\n");
  }
  // The folder's files but the manifest.
  [[nodiscard]] std::map<std::string, std::string> calendars() const {
    std::map<std::string, std::string> files;
    for (const auto& [name, file] : state_of(folder)) {
      if (name != manifest) files[name] = file.bytes;
    }
    return files;
  }

  const TempDir dir;
  const LocalToday today = local_today();
  Diary diary{today};
  const std::string path = dir.path("diary.app");
  const std::string folder = dir.path("calendar");
};

struct RangeCase {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class VdirEvents : public VdirRun, public ::testing::WithParamInterface<RangeCase> {};

// Every VEVENT of the iCalendar export is in exactly one file, property for
// property, and each file is a calendar of one UID's events, named after it.
TEST_P(VdirEvents, AreTheIcsExportsOneFilePerUid) {
  write_diary();
  std::vector<std::string> ics_args = GetParam().options;
  ics_args.push_back(path);
  const RunResult ics = run_doket_export(ics_args);
  ASSERT_EQ(ics.status, 0) << ics.err;
  const auto whole = parse_calendar(ics.out);
  ASSERT_TRUE(whole);
  std::multiset<Event> expected;
  for (const testing::Component* event : whole->all("VEVENT")) expected.insert(event_of(*event));
  ASSERT_FALSE(expected.empty());

  const RunResult result = run(GetParam().options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  std::multiset<Event> found;
  for (const auto& [name, bytes] : calendars()) {
    std::string why;
    const auto calendar = parse_calendar(bytes, &why);
    ASSERT_TRUE(calendar) << name << ": " << why;
    for (const char* property : {"VERSION", "PRODID", "CALSCALE"}) {
      ASSERT_NE(calendar->find(property), nullptr) << name << " " << property;
      EXPECT_EQ(calendar->find(property)->value, whole->find(property)->value);
    }
    const auto events = calendar->all("VEVENT");
    ASSERT_FALSE(events.empty()) << name;
    for (const testing::Component* event : events) {
      ASSERT_NE(event->find("UID"), nullptr) << name;
      EXPECT_EQ(event->find("UID")->value, uid_of_file_name(name));
      found.insert(event_of(*event));
    }
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(result.err, counts(static_cast<int>(calendars().size()), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, VdirEvents,
    ::testing::Values(RangeCase{"WholeFile", {}},
                      RangeCase{"TodayAndTomorrow", {"--from=today", "--to=+1"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(VdirRun, SecondRunOfATouchedFileChangesNothing) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  age(folder);
  const FolderState before = state_of(folder);
  // A new modification time is a new DTSTAMP; the events are the same.
  fs::last_write_time(fs::path(path), file_clock::now() + hours{1});
  const RunResult second = run();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, counts(0, static_cast<int>(before.size() - 1), 0));
  EXPECT_EQ(state_of(folder), before);
}

// A UID is made from what its item is: the edited entry is a new event,
// in a new file, and the old one goes.
TEST_F(VdirRun, EditingOneEntryReplacesItsFileAlone) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  age(folder);
  const FolderState before = state_of(folder);
  diary.records[1].entries[0].text = "Train to York";
  write_diary();
  const RunResult second = run();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, counts(1, static_cast<int>(before.size() - 2), 1));
  const FolderState after = state_of(folder);
  std::vector<std::string> changed = differing(before, after);
  std::erase(changed, manifest);
  ASSERT_EQ(changed.size(), 2U);
  std::vector<std::string> gone;
  std::vector<std::string> made;
  for (const std::string& name : changed) {
    if (!after.contains(name)) gone.push_back(summary_of(before.at(name).bytes));
    if (!before.contains(name)) made.push_back(summary_of(after.at(name).bytes));
  }
  EXPECT_EQ(gone, std::vector<std::string>{"Train to Leeds"});
  EXPECT_EQ(made, std::vector<std::string>{"Train to York"});
}

TEST_F(VdirRun, RemovingOneEntryRemovesItsFileAlone) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  age(folder);
  const FolderState before = state_of(folder);
  diary.records.pop_back();
  write_diary();
  const RunResult second = run();
  EXPECT_EQ(second.status, 0);
  const FolderState after = state_of(folder);
  // The manifest lists one file fewer.
  EXPECT_EQ(second.err, counts(0, static_cast<int>(before.size() - 2), 1));
  std::vector<std::string> changed = differing(before, after);
  std::erase(changed, manifest);
  ASSERT_EQ(changed.size(), 1U);
  EXPECT_FALSE(after.contains(changed[0]));
  EXPECT_EQ(summary_of(before.at(changed[0]).bytes), "Later");
}

TEST_F(VdirRun, UsersFilesSurviveEveryRunAndACollisionIsRefused) {
  write_diary();
  const TempDir scratch;
  // Without --verbose, a run that goes well says nothing.
  const RunResult quiet_run =
      run_doket_export({"--format=vdir", "--output=" + scratch.path("v"), path});
  ASSERT_EQ(quiet_run.status, 0);
  EXPECT_EQ(quiet_run.err, "");
  EXPECT_EQ(quiet_run.out, "");
  const std::string taken = std::prev(state_of(scratch.path("v")).end())->first;
  ASSERT_NE(taken, manifest);
  fs::create_directory(fs::path(folder));
  const std::string theirs = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  std::ofstream(fs::path(folder) / taken, std::ios::binary) << theirs;
  std::ofstream(fs::path(folder) / "mine.ics", std::ios::binary) << theirs;

  const RunResult first = run();
  EXPECT_EQ(first.status, 2);
  const std::string refusal =
      testing::text_mode("doket-export: " + testing::file_in_folder(folder, taken) +
                         ": a file that doket-export did not write has this name; left as it is\n");
  EXPECT_EQ(first.err,
            refusal + counts(static_cast<int>(state_of(scratch.path("v")).size() - 2), 0, 0));
  // Again: the foreign file is still refused, not taken over.
  EXPECT_EQ(run().status, 2);
  // No events at all: every file of the export's goes, none of the user's.
  diary.records.clear();
  diary.recurring.clear();
  write_diary();
  const RunResult emptied = run();
  EXPECT_EQ(emptied.status, 0) << emptied.err;
  const FolderState after = state_of(folder);
  EXPECT_EQ(after.size(), 3U);
  EXPECT_EQ(after.at(taken).bytes, theirs);
  EXPECT_EQ(after.at("mine.ics").bytes, theirs);
}

// A file read only in part must not empty the calendar.
TEST_F(VdirRun, DamagedFileRemovesNothing) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  age(folder);
  const FolderState before = state_of(folder);
  // Cut inside the recurring entry's text, and the last day gone.
  diary.records.pop_back();
  const std::string whole = diary.bytes();
  std::ignore = dir.write("diary.app", whole.substr(0, whole.size() - 2));
  const RunResult result = run();
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(": damaged at byte "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(counts(0, static_cast<int>(before.size() - 3), 0)), std::string::npos)
      << result.err;
  EXPECT_EQ(state_of(folder), before);
}

TEST_F(VdirRun, FileThatIsNoAppointmentFileMakesNoFolder) {
  std::ignore = dir.write("diary.app", "not an appointment file at all, not at all\n");
  const RunResult result = run();
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(": not an appointment file: "), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(fs::path(folder)));
}

// A temporary of the program's own naming that a killed run left (one
// killed by SIGKILL has no chance to remove it) is removed by the next run;
// a file of another name, however like one, stays.
TEST_F(VdirRun, TemporaryLeftByAnEarlierRunIsRemoved) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  const std::vector<std::string> leftovers{".doket-export-0a1b2c3d4e5f",
                                           ".doket-export-zzzzzzzzzzzz"};
  const std::vector<std::string> others{".doket-export-0a1b2c3d4e5", ".doket-export-0a1b2c3d4e5_",
                                        ".doket-export-0a1b2c3d4e5f0", "doket-export-0a1b2c3d4e5f"};
  for (const auto& name : leftovers)
    std::ofstream(fs::path(folder) / name, std::ios::binary) << "cut short";
  for (const auto& name : others)
    std::ofstream(fs::path(folder) / name, std::ios::binary) << "the user's";
  const RunResult next = run();
  EXPECT_EQ(next.status, 0) << next.err;
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(fs::path(folder) / name)) << name;
  for (const auto& name : others) EXPECT_EQ(slurp(fs::path(folder) / name), "the user's") << name;
}

// As `mkdir -p`, but private: a calendar is the user's own.
TEST_F(VdirRun, MissingFolderAndItsMissingParentsAreMade) {
  write_diary();
  const fs::path parent(dir.path("."));
  const fs::perms parent_before = fs::status(parent).permissions();
  const std::string nested = dir.path("share") + "/doket/calendar";
  const RunResult result = run_doket_export({"--format=vdir", "--output=" + nested, path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::exists(fs::path(nested) / manifest));
  EXPECT_EQ(fs::status(parent).permissions(), parent_before);
#ifndef _WIN32
  for (const std::string& made : {dir.path("share"), dir.path("share") + "/doket", nested}) {
    EXPECT_EQ(fs::status(fs::path(made)).permissions() & fs::perms::all, fs::perms::owner_all)
        << made;
  }
#endif
  // A second run finds them there.
  EXPECT_EQ(run_doket_export({"--format=vdir", "--output=" + nested, path}).status, 0);
}

TEST_F(VdirRun, FolderThatCannotBeMadeIsNamedAndIsAWriteError) {
  write_diary();
  const std::string plain = dir.write("plain", "a file of the user's");
  const std::string nested = plain + "/a/calendar";
  const RunResult result = run_doket_export({"--format=vdir", "--output=" + nested, path});
  EXPECT_EQ(result.status, 3);
  // The folder that could not be made: the one under the file, or below it.
  EXPECT_EQ(result.err.rfind("doket-export: " + plain + "/a", 0), 0U) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(slurp(plain), "a file of the user's");
}

// The folder held as a run of doket-export holds it: its descriptor
// locked on POSIX, its lock file open on Windows.
class FolderHeld {
 public:
  // shared: a shared lock, as one reading the folder takes (POSIX only).
  explicit FolderHeld(const std::string& folder, [[maybe_unused]] bool shared = false) {
#ifdef _WIN32
    const std::wstring lock = (fs::path(folder) / ".doket-export-lock").wstring();
    handle_ = CreateFileW(lock.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    held_ = fd_ >= 0 && ::flock(fd_, shared ? LOCK_SH : LOCK_EX) == 0;
#endif
  }
  ~FolderHeld() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  FolderHeld(const FolderHeld&) = delete;
  FolderHeld& operator=(const FolderHeld&) = delete;
  [[nodiscard]] bool held() const { return held_; }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

TEST_F(VdirRun, OneRunAtATimeKeepsAFolder) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  age(folder);
  const FolderState before = state_of(folder);
  diary.records[1].entries[0].text = "Train to York";
  write_diary();
  {
    const FolderHeld other_run(folder);
    ASSERT_TRUE(other_run.held());
    const RunResult locked = run();
    EXPECT_EQ(locked.status, 3);
    EXPECT_EQ(locked.err,
              testing::text_mode("doket-export: " + folder +
                                 ": another doket-export is keeping this folder in step\n"));
  }
  EXPECT_EQ(state_of(folder), before);
  EXPECT_EQ(run().status, 0);
  EXPECT_NE(state_of(folder), before);
}

// The folder is locked before the file is read: a second run is refused
// before it reads on, and so before it finds what is wrong further on.
TEST_F(VdirRun, FolderKeptByAnotherRunIsRefusedBeforeTheFileIsRead) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  const std::string whole = diary.bytes();
  std::ignore = dir.write("diary.app", whole.substr(0, whole.size() - 2));
  const FolderHeld other_run(folder);
  ASSERT_TRUE(other_run.held());
  const RunResult locked = run();
  EXPECT_EQ(locked.status, 3);
  EXPECT_EQ(locked.err,
            testing::text_mode("doket-export: " + folder +
                               ": another doket-export is keeping this folder in step\n"));
}

#ifndef _WIN32
// The folder's file whose calendar holds `text`, or "".
std::string file_holding(const std::string& folder, const std::string& text) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name != manifest && slurp(entry.path()).find(text) != std::string::npos) return name;
  }
  return {};
}

// A file too large for what it would be is refused without being read: a
// manifest larger than one can be, and a file of the user's at an event's
// name, whatever its size. Each is a sparse file of a gigabyte; the run has
// far less memory than that.
struct LargeFile {
  const char* name;
  bool at_manifest;  // else at the first event's name
  int status;
  const char* reason;
};

void PrintTo(const LargeFile& row, std::ostream* out) { *out << row.name; }

class LargeFileInTheFolder : public VdirRun, public ::testing::WithParamInterface<LargeFile> {};

TEST_P(LargeFileInTheFolder, IsRefusedWithoutBeingRead) {
  if (address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer cannot start within a bounded address space";
  const LargeFile& row = GetParam();
  write_diary();
  ASSERT_EQ(run().status, 0);
  std::string name = manifest;
  if (!row.at_manifest) {
    name = file_holding(folder, "Train");
    ASSERT_FALSE(name.empty());
    fs::remove(fs::path(folder) / manifest);
  }
  const fs::path large = fs::path(folder) / name;
  { std::ofstream out(large, std::ios::binary | std::ios::trunc); }
  fs::resize_file(large, std::uintmax_t{1} << 30U);
  const RunResult result = testing::run_program({"prlimit", "--as=" + std::to_string(256 << 20),
                                                 "--", testing::doket_export_binary(),
                                                 "--format=vdir", "--output=" + folder, path});
  EXPECT_EQ(result.status, row.status) << result.err;
  EXPECT_NE(result.err.find("doket-export: " + large.string() + ": " + row.reason + "\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(fs::file_size(large), std::uintmax_t{1} << 30U);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LargeFileInTheFolder,
    ::testing::Values(
        LargeFile{"Manifest", true, 3,
                  "larger than a manifest of doket-export's can be; the folder is left as it is"},
        LargeFile{"UsersFileAtAnEventsName", false, 2,
                  "a file that doket-export did not write has this name; left as it is"}),
    [](const ::testing::TestParamInfo<LargeFile>& row) { return std::string(row.param.name); });
#endif

TEST_F(VdirRun, FolderThatIsAFileIsAWriteErrorAndTheFileStays) {
  write_diary();
  const std::string file = dir.write("calendar", "a file of the user's");
  const RunResult result = run();
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err.rfind("doket-export: " + folder + ": ", 0), 0U) << result.err;
  EXPECT_EQ(slurp(file), "a file of the user's");
}

// Standard output, "-", is no folder either.
TEST_F(VdirRun, WithoutAFolderIsAUsageError) {
  write_diary();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--format=vdir", path},
        std::vector<std::string>{"--format=vdir", "--output=-", path}}) {
    const RunResult result = run_doket_export(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("doket-export: --format=vdir needs --output=DIR", 0), 0U)
        << result.err;
    EXPECT_EQ(result.out, "");
  }
}

#ifndef _WIN32
// The folder is not the user's to write: as the superuser, the run is made
// as nobody, who may read the diary but not write the folder.
TEST_F(VdirRun, FolderThatCannotBeWrittenIsLeftAsItWas) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  age(folder);
  const FolderState before = state_of(folder);
  diary.records[0].entries.push_back({.hour = 18, .text = "New one"});
  write_diary();
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    // The folder is made private: others may read it here, not write it.
    for (const std::string& readable : {dir.path(""), folder}) {
      fs::permissions(fs::path(readable), fs::perms::others_read | fs::perms::others_exec,
                      fs::perm_options::add);
    }
    argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  } else {
    fs::permissions(fs::path(folder), fs::perms::owner_write, fs::perm_options::remove);
  }
  argv.insert(argv.end(),
              {testing::doket_export_binary(), "--format=vdir", "--output=" + folder, path});
  const RunResult result = testing::run_program(argv);
  fs::permissions(fs::path(folder), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.status, 3);
  // The new entry's file is listed in the journal before it is made: the
  // journal is what cannot be made.
  EXPECT_EQ(result.err, "doket-export: " + folder + "/.doket-export-pending: Permission denied\n");
  EXPECT_EQ(state_of(folder), before);
}

// A link put where a file of the export's was is not followed, replaced or
// removed.
TEST_F(VdirRun, LinkInPlaceOfItsFileIsLeftAlone) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  const FolderState before = state_of(folder);
  const auto train = std::find_if(before.begin(), before.end(), [](const auto& file) {
    return summary_of(file.second.bytes) == "Train to Leeds";
  });
  ASSERT_NE(train, before.end());
  const std::string name = train->first;
  const std::string elsewhere = dir.write("elsewhere.ics", "not to be written");
  fs::remove(fs::path(folder) / name);
  fs::create_symlink(fs::path(elsewhere), fs::path(folder) / name);
  const RunResult again = run();
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err.rfind("doket-export: " + folder + "/" + name +
                                ": not a regular file; left as it is\n",
                            0),
            0U)
      << again.err;
  diary.records.erase(diary.records.begin() + 1);
  write_diary();
  EXPECT_EQ(run().status, 0);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fs::path(folder) / name)));
  EXPECT_EQ(slurp(elsewhere), "not to be written");
}

// An event's file that became a link, or anything but a regular file, is
// not removed when its event goes in the same run: only what this program
// wrote is ever removed.
TEST_F(VdirRun, LinkInPlaceOfAGoneEventsFileIsNotRemoved) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  const FolderState before = state_of(folder);
  const auto train = std::find_if(before.begin(), before.end(), [](const auto& file) {
    return summary_of(file.second.bytes) == "Train to Leeds";
  });
  ASSERT_NE(train, before.end());
  const std::string name = train->first;
  const std::string elsewhere = dir.write("elsewhere.ics", "not to be removed");
  fs::remove(fs::path(folder) / name);
  fs::create_symlink(fs::path(elsewhere), fs::path(folder) / name);
  diary.records.erase(diary.records.begin() + 1);
  write_diary();
  const RunResult again = run();
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fs::path(folder) / name)));
  EXPECT_EQ(slurp(elsewhere), "not to be removed");
}

// A folder that another program holds even a shared lock on (one reading
// it while nothing changes) is left as it is.
TEST_F(VdirRun, FolderLockedForReadingIsLeftAsItWas) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  const FolderState before = state_of(folder);
  diary.records[1].entries[0].text = "Train to York";
  write_diary();
  const FolderHeld reader(folder, true);
  ASSERT_TRUE(reader.held());
  const RunResult locked = run();
  EXPECT_EQ(locked.status, 3);
  EXPECT_EQ(locked.err,
            "doket-export: " + folder + ": another doket-export is keeping this folder in step\n");
  EXPECT_EQ(state_of(folder), before);
}

// Anything but a regular file where an event's file was is left as it is
// and said so: a link, even to the very bytes the run would write; a FIFO,
// never waited on for a writer; a folder.
struct InPlaceCase {
  const char* name;
  // Puts the thing at `file`, which held `bytes`; `dir` is the test's.
  std::function<void(const fs::path& file, const std::string& bytes, const TempDir& dir)> make;
  friend void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }
};

class NotARegularFile : public VdirRun, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(NotARegularFile, InPlaceOfAnEventsFileIsLeftAlone) {
  write_diary();
  ASSERT_EQ(run().status, 0);
  const FolderState before = state_of(folder);
  const auto train = std::find_if(before.begin(), before.end(), [](const auto& file) {
    return summary_of(file.second.bytes) == "Train to Leeds";
  });
  ASSERT_NE(train, before.end());
  const fs::path file = fs::path(folder) / train->first;
  fs::remove(file);
  GetParam().make(file, train->second.bytes, dir);
  const fs::file_type type = fs::symlink_status(file).type();
  // A run that waited on the FIFO would end at the limit, with timeout's
  // status.
  const RunResult again = testing::run_program({"timeout", "20", testing::doket_export_binary(),
                                                "--format=vdir", "--output=" + folder, path});
  EXPECT_EQ(again.status, 2) << again.err;
  EXPECT_EQ(again.err.rfind(
                "doket-export: " + file.string() + ": not a regular file; left as it is\n", 0),
            0U)
      << again.err;
  EXPECT_EQ(fs::symlink_status(file).type(), type);
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, NotARegularFile,
    ::testing::Values(
        InPlaceCase{"LinkToTheSameBytes",
                    [](const fs::path& file, const std::string& bytes, const TempDir& dir) {
                      fs::create_symlink(fs::path(dir.write("copy.ics", bytes)), file);
                    }},
        InPlaceCase{"Fifo", [](const fs::path& file, const std::string&,
                               const TempDir&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        InPlaceCase{"Folder", [](const fs::path& file, const std::string&,
                                 const TempDir&) { fs::create_directory(file); }}),
    [](const ::testing::TestParamInfo<InPlaceCase>& row) { return std::string(row.param.name); });

// A recurring entry's last day moves with --to: its file is rewritten in
// place. The user's own file keeps every bit of its mode, the set-group-ID
// bit with the rest.
TEST_F(VdirRun, RewrittenFileKeepsItsModeAndNoTemporaryIsLeft) {
  write_diary();
  ASSERT_EQ(run({"--to=+50"}).status, 0);
  age(folder);
  const FolderState before = state_of(folder);
  const auto mode =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::set_gid;
  for (const auto& [name, file] : before) fs::permissions(fs::path(folder) / name, mode);
  const RunResult second = run({"--to=+51"});
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.err, counts(1, static_cast<int>(before.size() - 2), 0));
  const FolderState after = state_of(folder);
  const std::vector<std::string> changed = differing(before, after);
  ASSERT_EQ(changed.size(), 1U);
  EXPECT_EQ(summary_of(after.at(changed[0]).bytes), "Lunch");
  EXPECT_EQ(fs::status(fs::path(folder) / changed[0]).permissions(), mode);
  EXPECT_EQ(after.size(), before.size());
}

#endif

}  // namespace
}  // namespace doket
