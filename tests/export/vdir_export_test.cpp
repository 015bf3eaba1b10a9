// The vdir export's names, its manifest, and how it brings a folder in step,
// on a folder kept in memory that counts every write.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "console/output_error.h"
#include "export/vdir_cache.h"
#include "export/vdir_export.h"
#include "export/vdir_manifest.h"
#include "schedule/today.h"
#include "support/case_name.h"
#include "support/memory_source.h"
#include "support/reports.h"

namespace doket {
namespace {

using namespace std::chrono;

const DayRange range_2026{sys_days{2026y / 1 / 1}, sys_days{2026y / 12 / 31}};

std::string diary_bytes() {
  using builder::date_bytes;
  return builder::AppointmentFileBuilder::file(
             {{.date = date_bytes(2026y / 12 / 22),
               .note = "Figures due",
               .entries = {{.hour = 14, .text = "Dentist"}, {.hour = 9, .text = "Meeting"}}},
              {.date = date_bytes(2026y / 12 / 23), .entries = {{.hour = 10, .text = "Train"}}}},
             {{.hour = 12, .rule = builder::every_day_rule(), .text = "Lunch"}})
      .bytes();
}

const FileReport quiet = testing::quiet_report();

// The events handed on one by one are the calendar's, byte for byte and in
// order, each from BEGIN:VEVENT to END:VEVENT with the UID it holds.
TEST(IcsEvents, AreTheCalendarsEventsOneByOne) {
  const IcsCalendar calendar{"diary", sys_seconds{}, range_2026};
  testing::MemorySource whole_source(diary_bytes());
  ByteReader whole_reader(whole_source);
  std::string ics;
  ASSERT_TRUE(export_ics(whole_reader, calendar, quiet, [&](std::string_view b) { ics += b; }));

  testing::MemorySource source(diary_bytes());
  ByteReader reader(source);
  std::string events;
  std::vector<std::string> uids;
  ASSERT_TRUE(export_ics_events(
      reader, calendar, quiet, [&](std::string_view uid, std::string_view vevent, DayRange) {
        const std::string head = "BEGIN:VEVENT\r\nUID:" + std::string(uid) + "\r\n";
        EXPECT_TRUE(vevent.starts_with(head)) << vevent;
        EXPECT_TRUE(vevent.ends_with("END:VEVENT\r\n")) << vevent;
        uids.emplace_back(uid);
        events += vevent;
      }));
  EXPECT_EQ(uids.size(), 5U) << "a note, three entries, a recurring entry";
  EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()).size(), uids.size());
  const std::size_t first = ics.find("BEGIN:VEVENT\r\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(ics.substr(first), events + "END:VCALENDAR\r\n");
  // A calendar of its own: the same head but for the calendar's name.
  const std::string head = ics.substr(0, first);
  EXPECT_EQ(ics_calendar_of(events),
            head.substr(0, head.find("X-WR-CALNAME:")) + events + "END:VCALENDAR\r\n");
}

TEST(IcsEvents, FileThatIsNoAppointmentFileHandsOnNothing) {
  testing::MemorySource source("not an appointment file, and long enough to be read as one");
  ByteReader reader(source);
  int events = 0;
  EXPECT_FALSE(export_ics_events(reader, {"x", sys_seconds{}, range_2026}, quiet,
                                 [&](std::string_view, std::string_view, DayRange) { ++events; }));
  EXPECT_EQ(events, 0);
  // Nor is the folder asked for.
  testing::MemorySource again("not an appointment file, and long enough to be read as one");
  ByteReader again_reader(again);
  bool begun = false;
  EXPECT_FALSE(export_vdir(again_reader, {"x", sys_seconds{}, range_2026}, quiet,
                           [&]() -> VdirUpdate* {
                             begun = true;
                             return nullptr;
                           }));
  EXPECT_FALSE(begun);
}

struct FileNameCase {
  std::string name;
  std::string uid;
  std::string file_name;
};

void PrintTo(const FileNameCase& c, std::ostream* out) { *out << c.name; }

class VdirFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(VdirFileName, KeepsSafeOctetsAndWritesTheRestInHex) {
  const FileNameCase& c = GetParam();
  EXPECT_EQ(vdir_file_name(c.uid), c.file_name);
  EXPECT_TRUE(is_vdir_file_name(c.file_name)) << c.file_name;
}

INSTANTIATE_TEST_SUITE_P(
    Uids, VdirFileName,
    ::testing::Values(
        FileNameCase{"Dated", "20261222-0-1@doket-export", "20261222-0-1%40doket-export.ics"},
        FileNameCase{"SafeOctets", "az.AZ_09-x", "az.AZ_09-x.ics"},
        FileNameCase{"SlashAndSpace", "a b/c", "a%20b%2Fc.ics"},
        FileNameCase{"WindowsReserved", "a\\b:c*?\"<>|", "a%5Cb%3Ac%2A%3F%22%3C%3E%7C.ics"},
        FileNameCase{"PercentItself", "50%", "50%25.ics"},
        FileNameCase{"LeadingDotWouldHide", ".hidden", "%2Ehidden.ics"},
        FileNameCase{"DotDot", "..", "%2E..ics"},
        FileNameCase{"Utf8", "caf\xC3\xA9", "caf%C3%A9.ics"},
        FileNameCase{"ControlOctets", std::string("a\0\n\x7F", 4), "a%00%0A%7F.ics"}),
    testing::CaseName{});

TEST(VdirFileName, TwoUidsNeverShareAName) {
  const std::vector<std::string> uids{"a.b", "a%2Eb", ".ab", "%2Eab", "a b", "a%20b", "A", "a"};
  std::set<std::string> names;
  for (const std::string& uid : uids) names.insert(vdir_file_name(uid));
  EXPECT_EQ(names.size(), uids.size());
}

std::string manifest_of(const std::vector<std::string>& lines) {
  std::string text = std::string(vdir_manifest_signature) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(VdirManifest, ReadsBackWhatItWrites) {
  const std::set<std::string> names{"b%40x.ics", "a.ics", "recurring-2%40doket-export.ics"};
  EXPECT_EQ(parse_vdir_manifest(vdir_manifest_text(names)), names);
  EXPECT_EQ(vdir_manifest_text(names),
            manifest_of({"a.ics", "b%40x.ics", "recurring-2%40doket-export.ics"}));
  EXPECT_EQ(parse_vdir_manifest(vdir_manifest_text({})), std::set<std::string>{});
}

struct BadManifestCase {
  std::string name;
  std::string text;
};

void PrintTo(const BadManifestCase& c, std::ostream* out) { *out << c.name; }

class BadManifest : public ::testing::TestWithParam<BadManifestCase> {};

// A manifest decides what may be removed: a line naming anything but a file
// of this export's, in the folder, makes it no manifest.
TEST_P(BadManifest, IsRefused) { EXPECT_EQ(parse_vdir_manifest(GetParam().text), std::nullopt); }

INSTANTIATE_TEST_SUITE_P(
    Texts, BadManifest,
    ::testing::Values(BadManifestCase{"Empty", ""},
                      BadManifestCase{"AnotherFirstLine", "# a list\na.ics\n"},
                      BadManifestCase{"LastLineCutShort", manifest_of({"a.ics"}) + "b.ics"},
                      BadManifestCase{"ParentFolder", manifest_of({"../a.ics"})},
                      BadManifestCase{"Subfolder", manifest_of({"a/b.ics"})},
                      BadManifestCase{"Absolute", manifest_of({"/etc/a.ics"})},
                      BadManifestCase{"Hidden", manifest_of({".a.ics"})},
                      BadManifestCase{"NotIcs", manifest_of({"notes.txt"})},
                      BadManifestCase{"OnlyTheExtension", manifest_of({".ics"})},
                      BadManifestCase{"HalfAnEscape", manifest_of({"a%4.ics"})},
                      BadManifestCase{"LowerCaseEscape", manifest_of({"a%4a.ics"})},
                      BadManifestCase{"EmptyLine", manifest_of({"a.ics", ""})},
                      BadManifestCase{"CarriageReturn", manifest_of({"a.ics\r"})}),
    testing::CaseName{});

struct StampCase {
  std::string name;
  std::string a;
  std::string b;
  bool same;
};

void PrintTo(const StampCase& c, std::ostream* out) { *out << c.name; }

class SameButForStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(SameButForStamps, ComparesEverythingButDtstamp) {
  const StampCase& c = GetParam();
  EXPECT_EQ(same_but_for_stamps(c.a, c.b), c.same);
  EXPECT_EQ(same_but_for_stamps(c.b, c.a), c.same);
}

const std::string event_head = "BEGIN:VEVENT\r\nUID:x\r\n";
const std::string event_tail = "SUMMARY:Lunch\r\nEND:VEVENT\r\n";

INSTANTIATE_TEST_SUITE_P(
    Events, SameButForStamps,
    ::testing::Values(
        StampCase{"Equal", event_head + "DTSTAMP:20261222T100000Z\r\n" + event_tail,
                  event_head + "DTSTAMP:20261222T100000Z\r\n" + event_tail, true},
        StampCase{"OnlyTheStamp", event_head + "DTSTAMP:20261222T100000Z\r\n" + event_tail,
                  event_head + "DTSTAMP:20270101T000000Z\r\n" + event_tail, true},
        StampCase{"FoldedStamp", event_head + "DTSTAMP:20261222\r\n T100000Z\r\n" + event_tail,
                  event_head + "DTSTAMP:20270101T000000Z\r\n" + event_tail, true},
        StampCase{"Summary", event_head + "DTSTAMP:20261222T100000Z\r\n" + event_tail,
                  event_head + "DTSTAMP:20261222T100000Z\r\nSUMMARY:Tea\r\nEND:VEVENT\r\n", false},
        StampCase{"SummaryContinuation", event_head + "SUMMARY:Lun\r\n ch\r\nEND:VEVENT\r\n",
                  event_head + "SUMMARY:Lun\r\n cheon\r\nEND:VEVENT\r\n", false},
        StampCase{"StampNamedAlike", event_head + "DTSTAMPX:1\r\n" + event_tail,
                  event_head + "DTSTAMPX:2\r\n" + event_tail, false},
        StampCase{"OneEventMore", event_head + event_tail,
                  event_head + event_tail + event_head + event_tail, false},
        StampCase{"LineEnds", event_head + event_tail, "BEGIN:VEVENT\nUID:x\n" + event_tail,
                  false}),
    testing::CaseName{});

// A folder in memory. Every write gives a file a new version, so that a test
// sees what was rewritten; a write or removal may be made to fail. A file's
// identity is its number (new for each file put at a name), its size and its
// version as its modification time.
class MemoryFolder final : public VdirFolder {
 public:
  struct File {
    std::string bytes;
    bool regular = true;
    int version = 0;
    std::uint64_t number = 0;
  };

  Entry read_pieces(const std::string& name, std::size_t most_octets, const Pieces& piece,
                    VdirFileIdentity* identity) override {
    const auto file = files.find(name);
    if (file == files.end()) return Entry::missing;
    if (!file->second.regular) return Entry::other;
    if (identity != nullptr) *identity = identity_of(file->second);
    if (file->second.bytes.size() > most_octets) {
      too_large.insert(name);
      return Entry::too_large;
    }
    if (name.ends_with(".ics")) read_names.insert(name);
    piece(file->second.bytes);
    return Entry::regular_file;
  }

  Entry look(const std::string& name, VdirFileIdentity& identity) override {
    const auto file = files.find(name);
    if (file == files.end()) return Entry::missing;
    if (!file->second.regular) return Entry::other;
    identity = identity_of(file->second);
    return Entry::regular_file;
  }

  static VdirFileIdentity identity_of(const File& file) {
    return {file.number, file.bytes.size(), file.version};
  }

  bool write_pieces(const std::string& name, const Bytes& bytes, bool replace,
                    std::optional<VdirFileIdentity>* identity) override {
    take_a_write();
    if (name == refused_write) throw OutputError("Input/output error");
    if (name == vdir_manifest_name) syncs_before_manifest.push_back(syncs);
    if (!replace && !listed(name)) made_unlisted.push_back(name);
    if (name == appears_before_rename) files[name] = {"theirs", true, 0};
    const auto file = files.find(name);
    if (file != files.end() && (!replace || !file->second.regular)) return false;
    std::string text;
    bytes([&text](std::string_view piece) { text += piece; });
    File& written = files[name];
    written.bytes = std::move(text);
    written.version = ++last_version;
    written.number = ++last_number;
    if (identity != nullptr) *identity = identity_of(written);
    return true;
  }

  void sync() override { ++syncs; }

  bool append(const std::string& name, std::string_view bytes) override {
    take_a_write();
    File& file = files[name];
    if (!file.regular) return false;
    file.bytes += bytes;
    file.version = ++last_version;
    return true;
  }

  bool remove(const std::string& name) override {
    const auto file = files.find(name);
    if (file == files.end() || !file->second.regular) return false;
    files.erase(file);
    return true;
  }

  // Each file's version but the cache's, which any file written or read
  // again changes.
  [[nodiscard]] std::map<std::string, int> versions() const {
    std::map<std::string, int> out;
    for (const auto& [name, file] : files) {
      if (name != vdir_cache_name) out[name] = file.version;
    }
    return out;
  }
  [[nodiscard]] std::optional<std::set<std::string>> manifest() const {
    const auto file = files.find(std::string(vdir_manifest_name));
    if (file == files.end()) return std::nullopt;
    return parse_vdir_manifest(file->second.bytes);
  }

  void take_a_write() {
    if (writes_left == 0) throw OutputError("Permission denied");
    if (writes_left > 0) --writes_left;
  }

  // Whether the manifest or the journal lists name.
  [[nodiscard]] bool listed(const std::string& name) const {
    for (const std::string_view list : {vdir_manifest_name, vdir_journal_name}) {
      const auto file = files.find(std::string(list));
      if (file != files.end() && file->second.bytes.find("\n" + name + "\n") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  std::map<std::string, File> files;
  std::vector<int> syncs_before_manifest;  // syncs made before each write of the manifest
  std::vector<std::string> made_unlisted;  // new files made while nothing listed them
  std::set<std::string> too_large;         // the files found too large to be read
  std::set<std::string> read_names;        // the .ics files read
  int syncs = 0;
  int writes_left = -1;               // -1: no limit
  std::string appears_before_rename;  // a name someone takes while it is written
  std::string refused_write;          // a name whose writes fail
  int last_version = 0;
  std::uint64_t last_number = 0;
};

std::string calendar_with(const std::string& uid, const std::string& summary,
                          const std::string& stamp = "20261222T100000Z") {
  return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:" + stamp +
         "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

const VdirFiles three{{"a.ics", calendar_with("a", "Lunch")},
                      {"b.ics", calendar_with("b", "Dentist")},
                      {"c.ics", calendar_with("c", "Meeting")}};

struct Refusals {
  std::vector<std::string> names;
  VdirRefusal sink() {
    return [this](const std::string& name, const std::string&) { names.push_back(name); };
  }
};

void expect_counts(const VdirCounts& counts, std::size_t written, std::size_t unchanged,
                   std::size_t removed) {
  EXPECT_EQ(counts.written, written);
  EXPECT_EQ(counts.unchanged, unchanged);
  EXPECT_EQ(counts.removed, removed);
}

TEST(UpdateVdir, FillsAnEmptyFolderAndListsEveryFileItWrote) {
  MemoryFolder folder;
  Refusals refusals;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 3, 0, 0);
  for (const auto& [name, bytes] : three) EXPECT_EQ(folder.files.at(name).bytes, bytes);
  EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
  EXPECT_TRUE(refusals.names.empty());
}

TEST(UpdateVdir, SecondRunWritesNothingNotEvenTheManifest) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  const auto before = folder.versions();
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 0, 3, 0);
  EXPECT_EQ(folder.versions(), before);
}

TEST(UpdateVdir, OnlyAChangedStampKeepsTheFileAndItsStamp) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  VdirFiles restamped = three;
  restamped["b.ics"] = calendar_with("b", "Dentist", "20270101T000000Z");
  expect_counts(update_vdir(folder, restamped, true, refusals.sink()), 0, 3, 0);
  EXPECT_EQ(folder.files.at("b.ics").bytes, three.at("b.ics"));
}

TEST(UpdateVdir, ChangedEventRewritesItsFileAlone) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  auto versions = folder.versions();
  VdirFiles edited = three;
  edited["b.ics"] = calendar_with("b", "Dentist, Dr. Hale", "20270101T000000Z");
  expect_counts(update_vdir(folder, edited, true, refusals.sink()), 1, 2, 0);
  EXPECT_EQ(folder.files.at("b.ics").bytes, edited.at("b.ics"));
  versions["b.ics"] = folder.files.at("b.ics").version;
  EXPECT_EQ(folder.versions(), versions);
}

TEST(UpdateVdir, EventGoneRemovesItsFileUnlessTheReadingWasCut) {
  for (const bool remove_gone : {true, false}) {
    SCOPED_TRACE(remove_gone);
    MemoryFolder folder;
    Refusals refusals;
    update_vdir(folder, three, true, refusals.sink());
    VdirFiles fewer = three;
    fewer.erase("c.ics");
    expect_counts(update_vdir(folder, fewer, remove_gone, refusals.sink()), 0, 2,
                  remove_gone ? 1 : 0);
    EXPECT_EQ(folder.files.contains("c.ics"), !remove_gone);
    EXPECT_EQ(folder.manifest()->contains("c.ics"), !remove_gone);
    // A later, whole reading removes it after all.
    expect_counts(update_vdir(folder, fewer, true, refusals.sink()), 0, 2, remove_gone ? 0 : 1);
    EXPECT_FALSE(folder.files.contains("c.ics"));
  }
}

TEST(UpdateVdir, UsersFilesAreNeverTouched) {
  MemoryFolder folder;
  folder.files["b.ics"] = {"their b", true, 0};
  folder.files["mine.ics"] = {"their own event", true, 0};
  Refusals refusals;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 2, 0, 0);
  EXPECT_EQ(refusals.names, std::vector<std::string>{"b.ics"});
  EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "c.ics"}));
  // Nor when the export has no events left at all.
  refusals.names.clear();
  expect_counts(update_vdir(folder, {}, true, refusals.sink()), 0, 0, 2);
  EXPECT_EQ(folder.files.at("b.ics").bytes, "their b");
  EXPECT_EQ(folder.files.at("mine.ics").bytes, "their own event");
  EXPECT_EQ(folder.manifest(), std::set<std::string>{});
  EXPECT_TRUE(refusals.names.empty());
}

TEST(UpdateVdir, NameTakenWhileTheFileIsWrittenIsRefused) {
  MemoryFolder folder;
  folder.appears_before_rename = "b.ics";
  Refusals refusals;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 2, 0, 0);
  EXPECT_EQ(refusals.names, std::vector<std::string>{"b.ics"});
  EXPECT_EQ(folder.files.at("b.ics").bytes, "theirs");
  EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "c.ics"}));
}

TEST(UpdateVdir, OwnedNameThatIsNoLongerARegularFileIsLeftAlone) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  folder.files["a.ics"] = {"", false, 0};
  VdirFiles edited = three;
  edited["a.ics"] = calendar_with("a", "Lunch at noon");
  expect_counts(update_vdir(folder, edited, true, refusals.sink()), 0, 2, 0);
  EXPECT_EQ(refusals.names, std::vector<std::string>{"a.ics"});
  EXPECT_FALSE(folder.files.at("a.ics").regular);
  // Nor is it removed when its event is gone.
  refusals.names.clear();
  update_vdir(folder, {}, true, refusals.sink());
  EXPECT_TRUE(folder.files.contains("a.ics"));
}

TEST(UpdateVdir, FileRemovedByTheUserIsWrittenAgain) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  folder.files.erase("a.ics");
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 1, 2, 0);
  EXPECT_EQ(folder.files.at("a.ics").bytes, three.at("a.ics"));
}

TEST(UpdateVdir, FolderWithoutAManifestOfItsOwnIsLeftAsItIs) {
  for (const MemoryFolder::File& manifest :
       {MemoryFolder::File{"a.ics\n", true, 0}, MemoryFolder::File{"", false, 0}}) {
    MemoryFolder folder;
    folder.files[std::string(vdir_manifest_name)] = manifest;
    folder.files["old.ics"] = {"x", true, 0};
    const auto before = folder.versions();
    Refusals refusals;
    try {
      update_vdir(folder, three, true, refusals.sink());
      ADD_FAILURE() << "no failure";
    } catch (const VdirFailure& failure) {
      EXPECT_EQ(failure.name(), vdir_manifest_name);
    }
    EXPECT_EQ(folder.versions(), before);
  }
}

TEST(UpdateVdir, FolderThatCannotBeWrittenIsLeftAsItWas) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  const auto before = folder.versions();
  folder.writes_left = 0;
  VdirFiles changed = three;
  changed["a.ics"] = calendar_with("a", "Lunch at noon");
  changed["d.ics"] = calendar_with("d", "New");
  try {
    update_vdir(folder, changed, true, refusals.sink());
    ADD_FAILURE() << "no failure";
  } catch (const VdirFailure& failure) {
    // The changed file is the first write.
    EXPECT_EQ(failure.name(), "a.ics");
    EXPECT_STREQ(failure.what(), "Permission denied");
  }
  EXPECT_EQ(folder.versions(), before);
}

// However a run ends, every file it wrote is listed: the next run takes
// none of them for the user's.
TEST(UpdateVdir, RunCutShortLeavesNoFileOfItsOwnUnlisted) {
  MemoryFolder folder;
  folder.writes_left = 2;  // the manifest and one file
  Refusals refusals;
  EXPECT_THROW(update_vdir(folder, three, true, refusals.sink()), VdirFailure);
  EXPECT_TRUE(folder.files.contains("a.ics"));
  EXPECT_FALSE(folder.files.contains("b.ics"));
  folder.writes_left = -1;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 2, 1, 0);
  EXPECT_TRUE(refusals.names.empty());
  EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
}

// Every new file is listed before it is made, and every file is durable
// before the manifest names it; a run that changes nothing syncs nothing.
TEST(UpdateVdir, ListsEachNewFileBeforeItIsMadeAndSyncsBeforeTheManifest) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  EXPECT_TRUE(folder.made_unlisted.empty());
  EXPECT_EQ(folder.syncs_before_manifest, std::vector<int>{1});
  EXPECT_FALSE(folder.files.contains(std::string(vdir_journal_name)));
  const int syncs = folder.syncs;
  update_vdir(folder, three, true, refusals.sink());
  EXPECT_EQ(folder.syncs, syncs);
  EXPECT_EQ(folder.syncs_before_manifest.size(), 1U);
}

// The journal of a run cut short names files that its manifest does not:
// they are the export's, not the user's, and the journal is then gone.
TEST(UpdateVdir, FilesTheJournalNamesAreTheExports) {
  MemoryFolder folder;
  folder.files[std::string(vdir_manifest_name)] = {std::string(vdir_manifest_signature) +
                                                       "\na.ics\n",
                                                   true, 0};
  folder.files[std::string(vdir_journal_name)] = {std::string(vdir_journal_signature) +
                                                      "\nb.ics\nc.ics\nd.i",
                                                  true, 0};
  folder.files["a.ics"] = {three.at("a.ics"), true, 0};
  folder.files["b.ics"] = {three.at("b.ics"), true, 0};
  folder.files["c.ics"] = {"BEGIN:VCALENDAR\r\nBEGIN:VEV", true, 0};  // cut short
  Refusals refusals;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 1, 2, 0);
  EXPECT_TRUE(refusals.names.empty());
  EXPECT_EQ(folder.files.at("c.ics").bytes, three.at("c.ics"));
  EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
  EXPECT_FALSE(folder.files.contains(std::string(vdir_journal_name)));
}

// A UID's events that come apart end in one file, in the order they came,
// whether its file is still to be made or is in the folder already; with
// times in a zone, the file carries one VTIMEZONE, of every day of the
// export, and a file of day notes none.
TEST(UpdateVdir, EventsOfOneNameThatComeApartShareItsFile) {
  using namespace std::chrono;
  const std::string lunch =
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Z:20260105T120000\r\nSUMMARY:Lunch\r\n"
      "END:VEVENT\r\n";
  const std::string tea =
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Z:20270301T160000\r\nSUMMARY:Tea\r\n"
      "END:VEVENT\r\n";
  const std::string note =
      "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20260110\r\nSUMMARY:Note\r\n"
      "END:VEVENT\r\n";
  const DayRange lunch_days{sys_days{2026y / 1 / 5}, sys_days{2026y / 1 / 5}};
  const DayRange tea_days{sys_days{2027y / 3 / 1}, sys_days{2027y / 3 / 1}};
  const DayRange note_days{sys_days{2026y / 1 / 10}, sys_days{2026y / 1 / 10}};
  // A VTIMEZONE that says which days it was made for.
  const VdirZone zone = [](std::optional<DayRange> days) {
    const std::string made_for =
        days ? iso_date(year_month_day{days->first}) + "/" + iso_date(year_month_day{days->last})
             : "every day";
    return "BEGIN:VTIMEZONE\r\nX-DAYS:" + made_for + "\r\nEND:VTIMEZONE\r\n";
  };
  for (const bool folder_filled : {false, true}) {
    for (const bool zoned : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "filled " << folder_filled << ", zoned " << zoned);
      MemoryFolder folder;
      Refusals refusals;
      if (folder_filled) {
        update_vdir(folder, {{"a.ics", ics_calendar_of(lunch)}, {"b.ics", ics_calendar_of(note)}},
                    true, refusals.sink());
      }
      VdirUpdate update(folder, refusals.sink(), zoned ? zone : VdirZone{});
      update.add_events("a.ics", lunch, lunch_days);
      update.add_events("b.ics", note, note_days);
      update.add_events("a.ics", tea, tea_days);
      update.finish(true);
      const std::string every_day = zoned ? zone(std::nullopt) : std::string();
      EXPECT_EQ(folder.files.at("a.ics").bytes, ics_calendar_of(lunch + tea, every_day));
      EXPECT_EQ(folder.files.at("b.ics").bytes, ics_calendar_of(note));
      EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "b.ics"}));
      EXPECT_TRUE(refusals.names.empty());
    }
  }
}

// A file of the export's far larger than what it is to hold cannot be the
// same: it is replaced without being read. A file of the user's is not
// read at all.
TEST(UpdateVdir, FilesFarLargerThanTheirEventsAreNotRead) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  folder.files["a.ics"].bytes = std::string(1 << 20, 'x');
  folder.files["mine.ics"] = {"their own event", true, 0};
  VdirFiles more = three;
  more["mine.ics"] = calendar_with("mine", "Ours");
  expect_counts(update_vdir(folder, more, true, refusals.sink()), 1, 2, 0);
  EXPECT_EQ(folder.too_large, (std::set<std::string>{"a.ics", "mine.ics"}));
  EXPECT_EQ(folder.files.at("a.ics").bytes, three.at("a.ics"));
  EXPECT_EQ(refusals.names, std::vector<std::string>{"mine.ics"});
}

// ---------------------------------------------------------------------------
// The cache: a file known unchanged is not read; any other is.

const std::string cache_file(vdir_cache_name);

// The same octets but one, so that only the file's identity tells it.
std::string other_bytes_of_the_same_size(std::string bytes) {
  const std::size_t at = bytes.find("SUMMARY:") + 8;
  bytes[at] = bytes[at] == 'X' ? 'Y' : 'X';
  return bytes;
}

TEST(UpdateVdirCache, RunThatFindsEveryFileUnchangedReadsNone) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  ASSERT_TRUE(folder.read_names.empty());
  const int cache_version = folder.files.at(cache_file).version;
  VdirFiles restamped = three;
  restamped["b.ics"] = calendar_with("b", "Dentist", "20270101T000000Z");
  expect_counts(update_vdir(folder, restamped, true, refusals.sink()), 0, 3, 0);
  EXPECT_TRUE(folder.read_names.empty());
  EXPECT_EQ(folder.files.at(cache_file).version, cache_version) << "the cache rewritten";
}

struct ChangeCase {
  std::string name;
  // What another program does to b.ics, or to the cache, between two runs.
  std::function<void(MemoryFolder&)> change;
  // What b.ics holds after the next run: the export's text (the change put
  // right), or the changed file left because it is the same but for the time.
  bool rewritten;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class FileChangedBehindTheExport : public ::testing::TestWithParam<ChangeCase> {};

// Whatever changed, the file is read and compared, and put right where it
// differs; the run records it again, and the run after reads nothing.
TEST_P(FileChangedBehindTheExport, IsReadAndPutRight) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  GetParam().change(folder);
  const bool removed = !folder.files.contains("b.ics");
  const MemoryFolder::File changed = removed ? MemoryFolder::File{} : folder.files.at("b.ics");

  const bool rewritten = GetParam().rewritten;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), rewritten ? 1 : 0,
                rewritten ? 2 : 3, 0);
  EXPECT_EQ(folder.files.at("b.ics").bytes, three.at("b.ics"));
  if (!rewritten) {
    EXPECT_EQ(folder.files.at("b.ics").version, changed.version);
  }
  EXPECT_EQ(folder.read_names.contains("b.ics"), !removed);
  EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
  EXPECT_TRUE(refusals.names.empty());

  folder.read_names.clear();
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 0, 3, 0);
  EXPECT_TRUE(folder.read_names.empty());
}

// A change that keeps the file, its size and its time, as the record holds
// them: only reading could show it.
void change_unseen(MemoryFolder& folder) {
  MemoryFolder::File& file = folder.files.at("b.ics");
  file.bytes = other_bytes_of_the_same_size(file.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedBehindTheExport,
    ::testing::Values(ChangeCase{"OtherBytesAndANewTime",
                                 [](MemoryFolder& folder) {
                                   MemoryFolder::File& file = folder.files.at("b.ics");
                                   file.bytes = other_bytes_of_the_same_size(file.bytes);
                                   file.version = ++folder.last_version;
                                 },
                                 true},
                      ChangeCase{"Touched",
                                 [](MemoryFolder& folder) {
                                   folder.files.at("b.ics").version = ++folder.last_version;
                                 },
                                 false},
                      ChangeCase{"ReplacedByANewFileOfTheSameSizeAndTime",
                                 [](MemoryFolder& folder) {
                                   change_unseen(folder);
                                   folder.files.at("b.ics").number = ++folder.last_number;
                                 },
                                 true},
                      ChangeCase{"Removed",
                                 [](MemoryFolder& folder) { folder.files.erase("b.ics"); }, true},
                      ChangeCase{"UnseenChangeAndTheCacheDamaged",
                                 [](MemoryFolder& folder) {
                                   change_unseen(folder);
                                   std::string& cache = folder.files.at(cache_file).bytes;
                                   const std::size_t at = cache.find("b.ics ") + 6;
                                   cache[at] = cache[at] == '0' ? '1' : '0';
                                 },
                                 true},
                      ChangeCase{"UnseenChangeAndTheCacheCutShort",
                                 [](MemoryFolder& folder) {
                                   change_unseen(folder);
                                   std::string& cache = folder.files.at(cache_file).bytes;
                                   cache.resize(cache.find("# checksum "));
                                 },
                                 true},
                      ChangeCase{"UnseenChangeAndTheCacheGone",
                                 [](MemoryFolder& folder) {
                                   change_unseen(folder);
                                   folder.files.erase(cache_file);
                                 },
                                 true}),
    testing::CaseName{});

// Something that is no regular file at the cache's name is left as it is:
// every run then reads every file.
TEST(UpdateVdirCache, SomethingElseAtTheCachesNameIsLeftAndEveryFileRead) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  change_unseen(folder);
  folder.files[cache_file] = {"", false, 0};
  for (int run = 0; run < 2; ++run) {
    folder.read_names.clear();
    expect_counts(update_vdir(folder, three, true, refusals.sink()), run == 0 ? 1 : 0,
                  run == 0 ? 2 : 3, 0);
    EXPECT_EQ(folder.read_names, (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
    EXPECT_FALSE(folder.files.at(cache_file).regular);
  }
  EXPECT_EQ(folder.files.at("b.ics").bytes, three.at("b.ics"));
  EXPECT_TRUE(refusals.names.empty());
}

// The promise's limit: a file whose size and time were put back as they
// were, in the same file, is taken for unchanged without being read.
TEST(UpdateVdirCache, ChangeThatKeepsTheFileItsSizeAndItsTimeIsNotSeen) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  change_unseen(folder);
  const std::string changed = folder.files.at("b.ics").bytes;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 0, 3, 0);
  EXPECT_TRUE(folder.read_names.empty());
  EXPECT_EQ(folder.files.at("b.ics").bytes, changed);
}

// A folder that an earlier doket-export kept has a manifest and no cache:
// its files are read and compared, then recorded.
TEST(UpdateVdirCache, FolderWithoutACacheIsReadOnceThenRecorded) {
  MemoryFolder folder;
  folder.files[std::string(vdir_manifest_name)] = {vdir_manifest_text({"a.ics", "b.ics", "c.ics"}),
                                                   true, 0};
  for (const auto& [name, bytes] : three) folder.files[name] = {bytes, true, 0, 0};
  folder.files.at("c.ics").bytes = calendar_with("c", "Old meeting");
  Refusals refusals;
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 1, 2, 0);
  EXPECT_EQ(folder.read_names, (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
  EXPECT_EQ(folder.files.at("c.ics").bytes, three.at("c.ics"));
  EXPECT_EQ(folder.files.at("a.ics").version, 0);
  ASSERT_TRUE(folder.files.contains(cache_file));

  folder.read_names.clear();
  expect_counts(update_vdir(folder, three, true, refusals.sink()), 0, 3, 0);
  EXPECT_TRUE(folder.read_names.empty());
}

// The cache speaks only of files the manifest lists: a record of any other
// name, even one true of the file, makes no file the export's.
TEST(UpdateVdirCache, RecordOfAFileTheManifestDoesNotListIsNotBelieved) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  // The cache of a run that wrote mine.ics, in a folder whose manifest
  // does not list it: the file is the user's.
  MemoryFolder other;
  VdirFiles four = three;
  four["mine.ics"] = calendar_with("mine", "Ours");
  update_vdir(other, four, true, refusals.sink());
  folder.files["mine.ics"] = other.files.at("mine.ics");
  folder.files[cache_file] = other.files.at(cache_file);
  expect_counts(update_vdir(folder, four, true, refusals.sink()), 0, 3, 0);
  EXPECT_EQ(refusals.names, std::vector<std::string>{"mine.ics"});
  EXPECT_EQ(folder.manifest(), (std::set<std::string>{"a.ics", "b.ics", "c.ics"}));
}

// A file gone with its events leaves the cache too; a run cut short leaves
// a cache true of what it left.
TEST(UpdateVdirCache, RecordsWhatTheManifestListsAfterAnyRun) {
  MemoryFolder folder;
  Refusals refusals;
  update_vdir(folder, three, true, refusals.sink());
  VdirFiles fewer = three;
  fewer.erase("c.ics");
  update_vdir(folder, fewer, true, refusals.sink());
  EXPECT_EQ(folder.files.at(cache_file).bytes.find("c.ics"), std::string::npos);

  VdirFiles changed = three;
  changed["a.ics"] = calendar_with("a", "Lunch at noon");
  changed["b.ics"] = calendar_with("b", "Dentist at two");
  folder.refused_write = "b.ics";
  EXPECT_THROW(update_vdir(folder, changed, true, refusals.sink()), VdirFailure);
  folder.refused_write.clear();
  folder.read_names.clear();
  // a.ics as it was left is known unchanged; b.ics is read.
  expect_counts(update_vdir(folder, changed, true, refusals.sink()), 2, 1, 0);
  EXPECT_EQ(folder.read_names, std::set<std::string>{"b.ics"});
}

}  // namespace
}  // namespace doket
