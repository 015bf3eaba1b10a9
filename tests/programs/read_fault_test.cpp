// End-to-end under the fault-injection harness: the system refuses to read
// the appointment file partway through a record. Both programs say so once,
// with the offset, keep what was read before it, read nothing after it,
// and end with the status of a damaged file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "appointment_file_builder.h"
#include "support/local_today.h"
#include "support/run_with_faults.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::date_bytes;
using builder::DatedEntryFields;
using builder::every_day_rule;
using testing::local_today;
using testing::rules_of;
using testing::TempDir;

// How much the reader asks for at once: the file's first read ends here.
constexpr std::size_t first_read = std::size_t{64} * 1024;
constexpr std::size_t entry_count = 6000;

std::string entry_text(std::size_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "Entry %04zu", i);
  return text;
}

// Today's one record runs from before the reader's first read's end to well
// after it; the recurring section comes after the record.
std::string long_day() {
  std::vector<DatedEntryFields> entries;
  for (std::size_t i = 0; i < entry_count; ++i) {
    entries.push_back({.hour = static_cast<std::int8_t>(8 + i % 10),
                       .minute = static_cast<std::int8_t>(i % 60),
                       .text = entry_text(i)});
  }
  return AppointmentFileBuilder::file(
             {{.date = date_bytes(local_today().date), .note = "Rent due", .entries = entries}},
             {{.hour = 12, .rule = every_day_rule(), .text = "Lunch"}})
      .bytes();
}

struct Program {
  const char* name;
  std::vector<std::string> options;
};

// Which of the file's reads fails, and the offset it fails at.
struct FailedRead {
  int call;
  std::size_t offset;
};

void PrintTo(const std::tuple<Program, FailedRead>& row, std::ostream* out) {
  *out << std::get<0>(row).name << ", read " << std::get<1>(row).call;
}

class ReadError : public ::testing::TestWithParam<std::tuple<Program, FailedRead>> {};

TEST_P(ReadError, IsToldOnceAndEndsTheReading) {
  if (!testing::faults_can_be_injected()) GTEST_SKIP() << testing::why_faults_cannot_be_injected();
  const TempDir dir;
  const std::string bytes = long_day();
  ASSERT_GT(bytes.size(), first_read + 10000);
  const std::string path = dir.write("long.app", bytes);
  const auto& [program, failed] = GetParam();
  // The first read takes the header and the record's start; the second
  // reads on from inside the record. A read after the failed one would
  // succeed: only the program can stop there.
  const std::string faults = "pread:" + std::to_string(failed.call) + ":EIO";
  std::vector<std::string> args = program.options;
  args.push_back(path);
  const testing::FaultRun run = std::string(program.name) == "doket"
                                    ? testing::run_doket_with_faults(faults, args)
                                    : testing::run_doket_export_with_faults(faults, args);
  EXPECT_EQ(run.fired, rules_of(faults));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, std::string(program.name) + ": " + path + ": read error at byte " +
                         std::to_string(failed.offset) + ": " + std::strerror(EIO) + "\n");
  // What came before the failed read is kept: the note and the first entry.
  const bool before = failed.offset > 0;
  EXPECT_EQ(run.out.find("Rent due") != std::string::npos, before) << run.out.substr(0, 400);
  EXPECT_EQ(run.out.find(entry_text(0)) != std::string::npos, before);
  // Nothing after it: the record's last entry, the recurring section.
  EXPECT_EQ(run.out.find(entry_text(entry_count - 1)), std::string::npos);
  EXPECT_EQ(run.out.find("Lunch"), std::string::npos);
}

// In a zone, the calendar looks through the file for its first year before
// the export reads it: a read that fails there costs only that, and the
// VTIMEZONE begins with 1900, as for a file that cannot be read twice.
TEST(ReadError, BeforeTheExportCostsOnlyTheZonesFirstYear) {
  if (!testing::faults_can_be_injected()) GTEST_SKIP() << testing::why_faults_cannot_be_injected();
  const TempDir dir;
  const std::string path = dir.write("long.app", long_day());
  for (const bool fails : {false, true}) {
    const std::string faults = fails ? "pread:1:EIO" : "";
    const testing::FaultRun run =
        testing::run_doket_export_with_faults(faults, {"--time-zone=UTC", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(entry_text(entry_count - 1)), std::string::npos);
    EXPECT_NE(run.out.find("Lunch"), std::string::npos);
    EXPECT_EQ(run.out.find("BEGIN:STANDARD\r\nDTSTART:1899") != std::string::npos, fails)
        << run.out.substr(0, 400);
  }
}

std::string row_name(const ::testing::TestParamInfo<std::tuple<Program, FailedRead>>& row) {
  const Program& program = std::get<0>(row.param);
  std::string name = program.name;
  for (const std::string& option : program.options) name += option;
  for (char& c : name) {
    if (c == '-' || c == '=') c = '_';
  }
  return name + "_read" + std::to_string(std::get<1>(row.param).call);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadError,
    ::testing::Combine(
        ::testing::Values(Program{"doket", {}},
                          Program{"doket-export", {"--format=ics", "--time-zone=floating"}},
                          Program{"doket-export", {"--format=text"}}),
        ::testing::Values(FailedRead{1, 0}, FailedRead{2, first_read})),
    row_name);

}  // namespace
}  // namespace doket
