// An event's UID says where its item stands: the day, the record among that
// day's records (from 0, wherever in the file they are), the item's place in
// its record (the note, then entries from 1); a recurring entry its place in
// its section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "export/ics_export.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using namespace std::chrono;

std::vector<std::string> uids(const std::string& file, DayRange range) {
  testing::MemorySource source(file);
  ByteReader reader(source);
  std::string calendar;
  const ExportReport report{.fault = [](const FileError& f) { ADD_FAILURE() << f.what(); },
                            .left_out = [](const std::string&) {}};
  EXPECT_TRUE(export_ics(reader, {"uids", sys_seconds{}, range}, report,
                         [&](std::string_view bytes) { calendar += bytes; }));
  std::vector<std::string> found;
  for (std::size_t at = calendar.find("UID:"); at != std::string::npos;
       at = calendar.find("UID:", at + 1)) {
    found.push_back(calendar.substr(at + 4, calendar.find("\r\n", at) - at - 4));
  }
  return found;
}

TEST(ExportUids, CountEachDaysRecordsAcrossTheFile) {
  const std::string file =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 22}, .note = "n", .entries = {{.hour = 9, .text = "a"}}},
           {.date = {0, 1, 1}, .entries = {{.hour = 9, .text = "b"}}},
           {.date = {126, 12, 22}, .entries = {{.hour = 9, .text = "c"}, {.hour = 10, .text = "d"}}},
           {.date = {255, 12, 31}, .entries = {{.hour = 9, .text = "e"}}},
           {.date = {126, 12, 22}, .note = "m"},
           {.date = {0, 1, 1}, .entries = {{.hour = 9, .text = "f"}}}},
          {{.hour = 8, .rule = builder::every_day_rule(), .text = "daily"}})
          .bytes();
  EXPECT_EQ(uids(file, file_days),
            (std::vector<std::string>{
                "20261222-0-note@doket-export", "20261222-0-1@doket-export",
                "19000101-0-1@doket-export", "20261222-1-1@doket-export",
                "20261222-1-2@doket-export", "21551231-0-1@doket-export",
                "20261222-2-note@doket-export", "19000101-1-1@doket-export",
                "recurring-1@doket-export"}));
  // Records for days outside the range are not counted.
  EXPECT_EQ(uids(file, {sys_days{2155y / 12 / 31}, sys_days{2155y / 12 / 31}}),
            (std::vector<std::string>{"21551231-0-1@doket-export", "recurring-1@doket-export"}));
}

}  // namespace
}  // namespace doket
