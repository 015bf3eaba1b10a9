// End-to-end under the fault-injection harness: doket-export --format=vdir
// on a folder whose system refuses a file, or where another program puts a
// symbolic link in a file's place between the run's reading of the folder
// and its writing. A file not written is not taken for one of the export's,
// and nothing is written through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "support/local_today.h"
#include "support/run_with_faults.h"
#include "support/slurp.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::every_day_rule;
using testing::local_today;
using testing::rules_of;
using testing::slurp;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr const char* manifest = ".doket-export-manifest";
constexpr const char* cache = ".doket-export-cache";

// Today's note, an entry and a recurring entry: three files in the folder.
std::string diary() {
  return AppointmentFileBuilder::file({{.date = date_bytes(local_today().date),
                                        .note = "Rent due",
                                        .entries = {{.hour = 9, .minute = 30, .text = "Meeting"}}}},
                                      {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"}})
      .bytes();
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The names the folder's manifest lists.
std::set<std::string> manifest_names(const std::string& folder) {
  std::istringstream lines(slurp(fs::path(folder) / manifest));
  std::set<std::string> names;
  std::string line;
  std::getline(lines, line);  // its signature
  while (std::getline(lines, line)) names.insert(line);
  return names;
}

// Each file of `folder` holds what that of `plain` holds; but the cache,
// which records the files' identities, of which no two folders share one.
void expect_same_files(const std::string& folder, const std::string& plain) {
  for (const std::string& name : names_in(plain)) {
    if (name == cache) continue;
    EXPECT_EQ(slurp(fs::path(folder) / name), slurp(fs::path(plain) / name)) << name;
  }
}

// The folder's file whose calendar holds `text`.
std::string file_holding(const std::string& folder, const std::string& text) {
  for (const std::string& name : names_in(folder)) {
    if (name != manifest && slurp(fs::path(folder) / name).find(text) != std::string::npos) {
      return name;
    }
  }
  return {};
}

class VdirFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::faults_can_be_injected())
      GTEST_SKIP() << testing::why_faults_cannot_be_injected();
  }

  [[nodiscard]] testing::FaultRun run(const std::string& faults,
                                      const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args{"--format=vdir", "--output=" + folder};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return testing::run_doket_export_with_faults(faults, args);
  }

  const TempDir dir;
  const std::string path = dir.write("diary.app", diary());
  const std::string folder = dir.path("calendar");
};

// ---------------------------------------------------------------------------
// A file the system refuses.

struct Refusal {
  const char* name;
  // In a new folder the journal is written first, then each file in the
  // order of its events: the second write is the first event's, the first
  // exclusive open its file's.
  const char* faults;
  const char* reason;
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }

class RefusedFile : public VdirFaults, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedFile, IsNotNamedInTheManifest) {
  const Refusal& row = GetParam();
  const testing::FaultRun refused = run(row.faults);
  EXPECT_EQ(refused.fired, rules_of(row.faults));
  EXPECT_EQ(refused.status, 3);
  // doket-export: FOLDER/NAME.ics: REASON
  const std::string prefix = "doket-export: " + folder + "/";
  ASSERT_EQ(refused.err.rfind(prefix, 0), 0U) << refused.err;
  const std::string suffix = std::string(": ") + row.reason + "\n";
  ASSERT_TRUE(refused.err.ends_with(suffix)) << refused.err;
  const std::string name =
      refused.err.substr(prefix.size(), refused.err.size() - prefix.size() - suffix.size());
  EXPECT_TRUE(name.ends_with(".ics")) << name;

  const std::set<std::string> present = names_in(folder);
  EXPECT_FALSE(present.contains(name));
  const std::set<std::string> listed = manifest_names(folder);
  EXPECT_FALSE(listed.contains(name)) << name;
  // What it lists is there, and nothing else is but the cache: no
  // temporary stays.
  for (const std::string& listed_name : listed) EXPECT_TRUE(present.contains(listed_name));
  std::set<std::string> expected = listed;
  expected.insert(manifest);
  expected.insert(cache);
  EXPECT_EQ(present, expected);

  // A file of the user's by that name, made later, is the user's: the next
  // run leaves it and says so.
  std::ofstream(fs::path(folder) / name, std::ios::binary) << "the user's";
  const testing::FaultRun next = run("");
  EXPECT_EQ(next.status, 2) << next.err;
  EXPECT_EQ(slurp(fs::path(folder) / name), "the user's");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedFile,
    ::testing::Values(Refusal{"NoSpaceForItsBytes", "write:2:ENOSPC", "No space left on device"},
                      Refusal{"ItsFileRefused", "open[O_EXCL]:1:EACCES", "Permission denied"},
                      Refusal{"ItsBytesRefused", "write:2:EIO", "Input/output error"}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return std::string(row.param.name); });

// What the system does to a run's file that the run withstands: a read or
// a write interrupted by a signal is made again.
// The folder ends as a run without the fault leaves it, with no temporary.
struct Withstood {
  const char* name;
  const char* faults;
  bool folder_exists;  // the run brings an existing folder in step, else makes it
};

void PrintTo(const Withstood& row, std::ostream* out) { *out << row.name; }

class WithstoodFault : public VdirFaults, public ::testing::WithParamInterface<Withstood> {};

TEST_P(WithstoodFault, LeavesTheFolderAsARunWithoutIt) {
  const Withstood& row = GetParam();
  const std::string plain = dir.path("plain");
  ASSERT_EQ(testing::run_doket_export_with_faults("", {"--format=vdir", "--output=" + plain, path})
                .status,
            0);
  if (row.folder_exists) {
    ASSERT_EQ(run("").status, 0);
  }
  const testing::FaultRun faulted = run(row.faults);
  EXPECT_EQ(faulted.fired, rules_of(row.faults));
  EXPECT_EQ(faulted.status, 0) << faulted.err;
  EXPECT_EQ(faulted.err, "");
  EXPECT_EQ(names_in(folder), names_in(plain));
  expect_same_files(folder, plain);
}

INSTANTIATE_TEST_SUITE_P(Withstood, WithstoodFault,
                         ::testing::Values(Withstood{"InterruptedRead", "read:1:EINTR", true},
                                           Withstood{"InterruptedWrite", "write:2:EINTR", false}),
                         [](const ::testing::TestParamInfo<Withstood>& row) {
                           return std::string(row.param.name);
                         });

// A rewritten file whose rename is refused keeps what it held; the run says
// so and leaves no temporary.
TEST_F(VdirFaults, RefusedRenameOfARewrittenFileKeepsItsOldBytes) {
  ASSERT_EQ(run("", {"--to=+50"}).status, 0);
  const std::string lunch = file_holding(folder, "Lunch");
  ASSERT_FALSE(lunch.empty());
  const fs::path file = fs::path(folder) / lunch;
  const std::string old = slurp(file);
  const std::set<std::string> before = names_in(folder);
  const std::string faults = "rename:1:EIO";
  const testing::FaultRun refused = run(faults, {"--to=+51"});
  EXPECT_EQ(refused.fired, rules_of(faults));
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, "doket-export: " + file.string() + ": Input/output error\n");
  EXPECT_EQ(slurp(file), old);
  EXPECT_EQ(names_in(folder), before);
}

// ---------------------------------------------------------------------------
// A run ended by a signal, as systemd and a terminal end one.

struct Kill {
  const char* name;
  const char* faults;  // the signal sent as the run makes that call
  bool folder_exists;  // the run brings an existing folder in step, else makes it
  bool caught = true;  // else SIGKILL: the run cannot remove what it was writing
};

void PrintTo(const Kill& row, std::ostream* out) { *out << row.name; }

class KilledRun : public VdirFaults, public ::testing::WithParamInterface<Kill> {};

// The file being written goes with the run; the next run, unhindered, ends
// with the folder as a run never stopped leaves it.
TEST_P(KilledRun, LeavesNoTemporaryAndTheNextRunEndsTheWork) {
  const Kill& row = GetParam();
  const std::string plain = dir.path("plain");
  ASSERT_EQ(testing::run_doket_export_with_faults("", {"--format=vdir", "--output=" + plain,
                                                       "--to=+51", path})
                .status,
            0);
  if (row.folder_exists) {
    ASSERT_EQ(run("", {"--to=+50"}).status, 0);
  }
  const testing::FaultRun killed = run(row.faults, {"--to=+51"});
  EXPECT_EQ(killed.fired, rules_of(row.faults));
  EXPECT_EQ(killed.status, -1) << killed.err;
  EXPECT_NE(killed.signal, 0);
  // No temporary, and no file of the export's cut short.
  for (const std::string& name : row.caught ? names_in(folder) : std::set<std::string>{}) {
    EXPECT_FALSE(name.size() == std::string(".doket-export-").size() + 12 &&
                 name.starts_with(".doket-export-"))
        << name;
    if (name.ends_with(".ics")) {
      EXPECT_TRUE(slurp(fs::path(folder) / name).ends_with("END:VCALENDAR\r\n")) << name;
    }
  }

  const testing::FaultRun next = run("", {"--to=+51"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(names_in(folder), names_in(plain));
  expect_same_files(folder, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KilledRun,
    // In a new folder the first write is the journal's, the third the
    // second new file's, after one file is made; in a folder brought in
    // step, the first write is the rewritten file's temporary.
    ::testing::Values(Kill{"TermWhileANewFileIsWritten", "write:3:signal=TERM", false},
                      Kill{"IntWhileANewFileIsWritten", "write:3:signal=INT", false},
                      Kill{"KillWhileANewFileIsWritten", "write:3:signal=KILL", false, false},
                      Kill{"TermWhileARewrittenFileIsWritten", "write:1:signal=TERM", true},
                      Kill{"HupWhileARewrittenFileIsWritten", "write:1:signal=HUP", true},
                      Kill{"KillWhileARewrittenFileIsWritten", "write:1:signal=KILL", true, false}),
    [](const ::testing::TestParamInfo<Kill>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// A symbolic link put in a file's place while the run goes on.

// A link put where a new file is to go, after the run found nothing there,
// is the user's: it is left, and the file is not named in the manifest.
TEST_F(VdirFaults, LinkMadeWhereANewFileGoesIsLeftAlone) {
  const std::string scout = dir.path("scout");
  ASSERT_EQ(testing::run_doket_export_with_faults("", {"--format=vdir", "--output=" + scout, path})
                .status,
            0);
  // The first event's file: the first made, by an exclusive open.
  const std::string first = file_holding(scout, "Rent due");
  ASSERT_FALSE(first.empty());
  const std::string target = dir.write("elsewhere.ics", "not to be written");
  const fs::path in_folder = fs::path(folder) / first;
  const std::string faults = "open[O_EXCL]:1:link=" + in_folder.string() + "->" + target;
  const testing::FaultRun raced = run(faults);
  EXPECT_EQ(raced.fired, rules_of(faults));
  EXPECT_EQ(raced.status, 2) << raced.err;
  EXPECT_EQ(raced.err, "doket-export: " + in_folder.string() +
                           ": a file that doket-export did not write has this name; left as it "
                           "is\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(in_folder)));
  EXPECT_EQ(slurp(target), "not to be written");
  EXPECT_FALSE(manifest_names(folder).contains(first));
}

struct LinkRace {
  const char* name;
  const char* call;  // the call the link is put in place before
  // Whether the run finds the link before it renames (and leaves it, as
  // not a regular file); else the rename replaces the link itself.
  bool link_stays;
};

void PrintTo(const LinkRace& row, std::ostream* out) { *out << row.name; }

class LinkInPlace : public VdirFaults, public ::testing::WithParamInterface<LinkRace> {};

TEST_P(LinkInPlace, IsNotWrittenThrough) {
  const LinkRace& row = GetParam();
  // The recurring entry's last day moves with --to: its file is rewritten.
  ASSERT_EQ(run("", {"--to=+50"}).status, 0);
  const std::string lunch = file_holding(folder, "Lunch");
  ASSERT_FALSE(lunch.empty());
  const std::string target = dir.write("elsewhere.ics", "not to be written");
  const fs::path in_folder = fs::path(folder) / lunch;
  const std::string faults =
      std::string(row.call) + ":1:link=" + in_folder.string() + "->" + target;

  const testing::FaultRun raced = run(faults, {"--to=+51"});
  EXPECT_EQ(raced.fired, rules_of(faults));
  EXPECT_EQ(slurp(target), "not to be written");
  if (row.link_stays) {
    EXPECT_EQ(raced.status, 2);
    EXPECT_EQ(raced.err,
              "doket-export: " + in_folder.string() + ": not a regular file; left as it is\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(in_folder)));
    EXPECT_EQ(fs::read_symlink(in_folder), fs::path(target));
    EXPECT_FALSE(manifest_names(folder).contains(lunch));
  } else {
    EXPECT_EQ(raced.status, 0) << raced.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(in_folder)));
    EXPECT_NE(slurp(in_folder).find("Lunch"), std::string::npos);
  }
  for (const std::string& name : names_in(folder)) {
    EXPECT_FALSE(name.starts_with(".doket-export-") && name != manifest && name != cache) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Races, LinkInPlace,
                         ::testing::Values(LinkRace{"BeforeItsTemporary", "open[O_CREAT]", true},
                                           LinkRace{"BeforeItsRename", "rename", false}),
                         [](const ::testing::TestParamInfo<LinkRace>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace doket
