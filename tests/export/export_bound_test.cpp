// doket lists at most DayList::max_entries appointments on one day; the
// export leaves out what doket leaves out on that day, and says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "export/agenda.h"
#include "export/ics_export.h"
#include "schedule/day_list.h"
#include "support/memory_console.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DatedEntryFields;
using builder::DayRecordFields;
using namespace std::chrono;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ExportBound, ADayPastDoketsBoundExportsWhatDoketLists) {
  // Records for the crowded day (a record holds at most 32767 entries),
  // together past the bound, and a recurring entry for every day, which
  // doket cannot list on that day either; the next day is not crowded.
  const std::vector<DatedEntryFields> many(32'000, {.hour = 9, .text = "x"});
  std::vector<DayRecordFields> records(33, {.date = {126, 12, 22}, .entries = many});
  // The first entry past the bound, where the list fills.
  records.back().entries.at(DayList::max_entries - 32 * many.size()).text = "first left out";
  const std::string file =
      AppointmentFileBuilder::file(
          records, {{.hour = 8, .rule = builder::every_day_rule(), .text = "daily"}})
          .bytes();
  testing::MemorySource source(file);
  ByteReader reader(source);
  std::vector<std::string> faults;
  std::vector<std::uint64_t> offsets;
  std::size_t events = 0;
  std::string recurring;
  const FileReport report{.fault = [](const FileError& f) { ADD_FAILURE() << f.what(); },
                          .day_list_full =
                              [&](const DayListFull& full) {
                                faults.push_back(full.message());
                                offsets.push_back(full.offset);
                              },
                          .left_out = [](const LeftOut&) {}};
  ASSERT_TRUE(export_ics(reader,
                         {"crowded",
                          sys_seconds{},
                          {sys_days{2026y / December / 22}, sys_days{2026y / December / 23}}},
                         report, [&](std::string_view chunk) {
                           // Chunks hold whole lines.
                           const std::string text(chunk);
                           events += count_of(text, "DTSTART:20261222T090000\r\n");
                           const auto summary = text.find("SUMMARY:daily\r\n");
                           if (summary != std::string::npos) {
                             const auto at = text.rfind("BEGIN:VEVENT", summary);
                             recurring = text.substr(at, summary - at);
                           }
                         }));
  EXPECT_EQ(events, DayList::max_entries);
  // The recurring entry keeps only the day doket can list it on.
  EXPECT_NE(recurring.find("DTSTART:20261223T080000\r\n"), std::string::npos) << recurring;
  EXPECT_EQ(recurring.find("20261222"), std::string::npos) << recurring;
  EXPECT_EQ(faults, std::vector<std::string>{
                        "more than 1048576 appointments on 2026-12-22; only the first 1048576 "
                        "are kept"});
  // A dated entry's text follows its flags, hour and minute.
  EXPECT_EQ(offsets, std::vector<std::uint64_t>{file.find("first left out") - 3});
}

// A day that the dated entries fill exactly: the recurring entry is what
// passes the bound there, and the fault stands at it (its flags, two bytes,
// hour, minute, two bytes and ten of its rule before its text).
TEST(ExportBound, ARecurringEntryThatPassesTheBoundIsReportedWhereItStands) {
  const std::string file =
      builder::crowded_day({126, 12, 22}, DayList::max_entries,
                           {{.hour = 8, .rule = builder::every_day_rule(), .text = "daily"}})
          .bytes();
  testing::MemorySource source(file);
  ByteReader reader(source);
  std::vector<std::uint64_t> offsets;
  const FileReport report{.fault = [](const FileError& f) { ADD_FAILURE() << f.what(); },
                          .day_list_full =
                              [&](const DayListFull& full) { offsets.push_back(full.offset); },
                          .left_out = [](const LeftOut&) {}};
  ASSERT_TRUE(export_ics(reader,
                         {"crowded",
                          sys_seconds{},
                          {sys_days{2026y / December / 22}, sys_days{2026y / December / 23}}},
                         report, [](std::string_view) {}));
  EXPECT_EQ(offsets, std::vector<std::uint64_t>{file.find("daily") - 17});
}

// One place short of the bound: the first recurring entry takes it, and the
// second, which passes the bound, is told and leaves that day out too;
// both keep the next day.
TEST(ExportBound, TheRecurringEntryAfterTheOneThatFillsTheDayIsLeftOut) {
  const std::string file =
      builder::crowded_day({126, 12, 22}, DayList::max_entries - 1,
                           {{.hour = 8, .rule = builder::every_day_rule(), .text = "first daily"},
                            {.hour = 7, .rule = builder::every_day_rule(), .text = "second daily"}})
          .bytes();
  testing::MemorySource source(file);
  ByteReader reader(source);
  std::vector<std::string> faults;
  std::vector<std::uint64_t> offsets;
  const FileReport report{.fault = [](const FileError& f) { ADD_FAILURE() << f.what(); },
                          .day_list_full =
                              [&](const DayListFull& full) {
                                faults.push_back(full.message());
                                offsets.push_back(full.offset);
                              },
                          .left_out = [](const LeftOut&) {}};
  std::string ics;
  ASSERT_TRUE(export_ics(reader,
                         {"crowded",
                          sys_seconds{},
                          {sys_days{2026y / December / 22}, sys_days{2026y / December / 23}}},
                         report, [&](std::string_view chunk) {
                           // Only the recurring events, not the million dated ones.
                           if (chunk.find("daily") != std::string_view::npos) ics += chunk;
                         }));
  const auto event_of = [&](const std::string& summary) {
    const auto at = ics.find("SUMMARY:" + summary + "\r\n");
    if (at == std::string::npos) return std::string();
    const auto begin = ics.rfind("BEGIN:VEVENT", at);
    return ics.substr(begin, ics.find("END:VEVENT", at) - begin);
  };
  const std::string first = event_of("first daily");
  const std::string second = event_of("second daily");
  EXPECT_NE(first.find("20261222T080000"), std::string::npos) << first;
  EXPECT_NE(second.find("20261223T070000"), std::string::npos) << second;
  EXPECT_EQ(second.find("20261222"), std::string::npos) << second;
  EXPECT_EQ(faults, std::vector<std::string>{
                        "more than 1048576 appointments on 2026-12-22; only the first 1048576 "
                        "are kept"});
  EXPECT_EQ(offsets, std::vector<std::uint64_t>{file.find("second daily") - 17});
}

// The agenda lists the crowded day as doket does and says so once, whether
// the dated entries alone pass the bound or the recurring one does.
class AgendaBound : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AgendaBound, ListsWhatDoketListsAndSaysSoOnce) {
  const std::size_t dated = GetParam();
  const std::string file =
      builder::crowded_day({126, 12, 22}, dated,
                           {{.hour = 8, .rule = builder::every_day_rule(), .text = "daily"}})
          .bytes();
  testing::MemorySource source(file);
  ByteReader reader(source);
  testing::MemoryConsole console;
  std::vector<std::string> faults;
  std::vector<std::uint64_t> offsets;
  const FileReport report{.fault = [](const FileError& f) { ADD_FAILURE() << f.what(); },
                          .day_list_full =
                              [&](const DayListFull& full) {
                                faults.push_back(full.message());
                                offsets.push_back(full.offset);
                              },
                          .left_out = [](const LeftOut&) {}};
  ASSERT_TRUE(print_agenda(
      reader, {sys_days{2026y / December / 22}, sys_days{2026y / December / 23}}, report, console));
  const std::string& out = console.output();
  const std::size_t second_day = out.find("\nWednesday 2026-12-23\n");
  ASSERT_NE(second_day, std::string::npos);
  const std::string first = out.substr(0, second_day);
  EXPECT_EQ(count_of(first, "\n"), DayList::max_entries + 1) << "the date line and the list";
  EXPECT_EQ(count_of(first, "daily"), 0U);
  EXPECT_EQ(out.substr(second_day), "\nWednesday 2026-12-23\n08:00\tdaily\n");
  EXPECT_EQ(faults, std::vector<std::string>{
                        "more than 1048576 appointments on 2026-12-22; only the first 1048576 "
                        "are kept"});
  // Where the list fills: at the first dated entry past the bound, or else
  // at the recurring entry (its flags, two bytes, hour, minute, two bytes
  // and ten of its rule before its text).
  const std::size_t filled_at =
      dated > DayList::max_entries
          ? file.find("Appointment " + std::to_string(DayList::max_entries) + '\0') - 3
          : file.find("daily") - 17;
  EXPECT_EQ(offsets, std::vector<std::uint64_t>{filled_at});
}

INSTANTIATE_TEST_SUITE_P(DatedEntries, AgendaBound,
                         ::testing::Values(DayList::max_entries, DayList::max_entries + 5),
                         [](const auto& test) {
                           return test.param == DayList::max_entries ? std::string("JustTheBound")
                                                                     : std::string("PastTheBound");
                         });

}  // namespace
}  // namespace doket
