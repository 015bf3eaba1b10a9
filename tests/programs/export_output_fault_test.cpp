// End-to-end under the fault-injection harness: doket-export --output=FILE
// when the system refuses to make the export lasting or to put it in place,
// and when a signal the caller ignores arrives on the way. The replaced file
// stays as it was and no temporary is left, whether the temporary is an
// unnamed O_TMPFILE or, where the file system refuses that, a named file.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

#ifdef SIGHUP
constexpr int hang_up = SIGHUP;
#else
constexpr int hang_up = 1;  // POSIX's number: Windows has no such signal
#endif

constexpr const char* old_bytes = "an earlier export\r\n";
// The file system refuses an unnamed temporary: a named one is made.
constexpr const char* named_temporary = "open[O_TMPFILE]:1:EOPNOTSUPP";

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string diary() {
  return AppointmentFileBuilder::file({{.date = date_bytes(local_today().date),
                                        .note = "Rent due",
                                        .entries = {{.hour = 9, .minute = 30, .text = "Meeting"}}}},
                                      {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"}})
      .bytes();
}

// The input beside an output folder that holds only the replaced export.
class ReplacedExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::faults_can_be_injected())
      GTEST_SKIP() << testing::why_faults_cannot_be_injected();
    fs::create_directory(out_folder);
    std::ofstream(target, std::ios::binary) << old_bytes;
  }

  const TempDir dir;
  const std::string input = dir.write("diary.app", diary());
  const fs::path out_folder = fs::path(dir.path("out"));
  const std::string target = (out_folder / "diary.ics").string();
};

// ---------------------------------------------------------------------------
// fsync or rename refused.

struct Refusal {
  const char* name;
  const char* faults;
  int error;
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }

class RefusedReplacement : public ReplacedExport, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedReplacement, IsAWriteErrorThatLeavesTheOldFile) {
  const Refusal& row = GetParam();
  const testing::FaultRun run =
      testing::run_doket_export_with_faults(row.faults, {"--output=" + target, input});
  EXPECT_EQ(run.fired, rules_of(row.faults));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "doket-export: " + target + ": " + std::strerror(row.error) + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(slurp(target), old_bytes);
  EXPECT_EQ(names_in(out_folder), std::set<std::string>{"diary.ics"});
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedReplacement,
    ::testing::Values(
        Refusal{"FsyncOfAnUnnamedTemporary", "fsync:1:EIO", EIO},
        Refusal{"RenameOfAnUnnamedTemporary", "rename:1:EIO", EIO},
        Refusal{"LinkOfAnUnnamedTemporary", "link:1+:ENOSPC", ENOSPC},
        Refusal{"FsyncOfANamedTemporary", "open[O_TMPFILE]:1:EOPNOTSUPP;fsync:1:EIO", EIO},
        Refusal{"RenameOfANamedTemporary", "open[O_TMPFILE]:1:EOPNOTSUPP;rename:1:EXDEV", EXDEV},
        Refusal{"FchmodOfANamedTemporary", "open[O_TMPFILE]:1:EOPNOTSUPP;fchmod:1:EPERM", EPERM}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return std::string(row.param.name); });

// A call that a signal interrupts is made again: the export is whole, as a
// run without the fault writes it.
struct Interruption {
  const char* name;
  const char* faults;
};

void PrintTo(const Interruption& row, std::ostream* out) { *out << row.name; }

class InterruptedCall : public ReplacedExport,
                        public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedCall, IsMadeAgain) {
  const Interruption& row = GetParam();
  const testing::FaultRun reference = testing::run_doket_export_with_faults("", {input});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const testing::FaultRun run =
      testing::run_doket_export_with_faults(row.faults, {"--output=" + target, input});
  EXPECT_EQ(run.fired, rules_of(row.faults));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(slurp(target), reference.out);
  EXPECT_EQ(names_in(out_folder), std::set<std::string>{"diary.ics"});
}

INSTANTIATE_TEST_SUITE_P(Interruptions, InterruptedCall,
                         ::testing::Values(Interruption{"ReadOfTheInput", "pread:1:EINTR"},
                                           Interruption{"WriteOfTheExport", "write:1:EINTR"}),
                         [](const ::testing::TestParamInfo<Interruption>& row) {
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------------------
// A signal on the way, to the named temporary's path.

struct SignalCase {
  const char* name;
  const char* at;  // the call the signal comes before
  bool ignored;    // by the caller, as `trap "" HUP` or nohup leave it
  // Without it ignored: whether the signal came before the rename, and
  // takes the temporary away, or is held until the export is in place.
  bool before_rename;
};

void PrintTo(const SignalCase& row, std::ostream* out) { *out << row.name; }

class HangUp : public ReplacedExport, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(HangUp, EndsTheExportOnlyWhereTheCallerLetsIt) {
  const SignalCase& row = GetParam();
  const std::string reference = testing::run_doket_export_with_faults("", {input}).out;
  ASSERT_NE(reference.find("BEGIN:VCALENDAR"), std::string::npos);
  const std::string faults = std::string(named_temporary) + ";" + row.at + ":1:signal=HUP";
  testing::RunOptions options;
  if (row.ignored) options.ignored_signals = {hang_up};
  const testing::FaultRun run =
      testing::run_doket_export_with_faults(faults, {"--output=" + target, input}, options);
  EXPECT_EQ(run.fired, rules_of(faults));
  EXPECT_EQ(run.err, "");
  if (row.ignored) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(slurp(target), reference);
  } else {
    EXPECT_EQ(run.signal, hang_up);
    EXPECT_EQ(slurp(target), row.before_rename ? old_bytes : reference);
  }
  EXPECT_EQ(names_in(out_folder), std::set<std::string>{"diary.ics"});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, HangUp,
    ::testing::Values(SignalCase{"IgnoredBeforeTheWrite", "write", true, true},
                      SignalCase{"IgnoredBeforeTheFsync", "fsync", true, true},
                      SignalCase{"IgnoredBeforeTheRename", "rename", true, false},
                      SignalCase{"BeforeTheFsync", "fsync", false, true},
                      SignalCase{"BeforeTheRename", "rename", false, false}),
    [](const ::testing::TestParamInfo<SignalCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace doket
