// An event's UID says what its item is: its day, time and text (a
// recurring entry: its rule, time and text). Inserting, removing or editing
// one item leaves every other item's UID as it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "export/ics_export.h"
#include "export/uid.h"
#include "support/case_name.h"
#include "support/ics_reading.h"
#include "support/memory_source.h"
#include "support/reports.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DayRecordFields;
using builder::RecurringEntryFields;
using namespace std::chrono;

struct DiaryContents {
  std::vector<DayRecordFields> records;
  std::vector<RecurringEntryFields> recurring;
};

// Each event's summary with its UIDs, in file order.
std::map<std::string, std::vector<std::string>> uids_by_summary(const DiaryContents& contents,
                                                                DayRange range = file_days) {
  const std::string file =
      AppointmentFileBuilder::file(contents.records, contents.recurring).bytes();
  testing::MemorySource source(file);
  ByteReader reader(source);
  std::string ics;
  const FileReport report = testing::sound_file_report();
  EXPECT_TRUE(export_ics(reader, {"uids", sys_seconds{}, range}, report,
                         [&](std::string_view bytes) { ics += bytes; }));
  std::string why;
  const auto calendar = testing::parse_calendar(ics, &why);
  EXPECT_TRUE(calendar) << why;
  std::map<std::string, std::vector<std::string>> found;
  if (!calendar) return found;
  for (const testing::Component* event : calendar->all("VEVENT")) {
    found[*testing::unescape_text(event->find("SUMMARY")->value)].push_back(
        event->find("UID")->value);
  }
  return found;
}

RecurringRule weekly_rule() {
  RecurringRule rule = builder::every_day_rule();
  rule.weekday_pattern = 0x02;  // Mondays
  return rule;
}

DiaryContents diary() {
  return {{{.date = {126, 12, 22},
            .note = "Rent due",
            .entries = {{.hour = 9, .text = "Meeting"}, {.hour = 10, .text = "Dentist"}}},
           {.date = {126, 12, 23}, .entries = {{.hour = 9, .text = "Train"}}}},
          {{.hour = 8, .rule = builder::every_day_rule(), .text = "Post"},
           {.hour = 12, .rule = weekly_rule(), .text = "Lunch"},
           {.hour = 17, .rule = builder::every_day_rule(), .text = "Walk"}}};
}

struct EditCase {
  const char* name;
  std::function<void(DiaryContents&)> edit;
  std::set<std::string> changed;  // the summaries whose UIDs change; any other stays
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class UidAfterAnEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(UidAfterAnEdit, ChangesForTheEditedItemAlone) {
  const auto before = uids_by_summary(diary());
  DiaryContents edited = diary();
  GetParam().edit(edited);
  const auto after = uids_by_summary(edited);
  for (const auto& [summary, uids] : before) {
    const auto found = after.find(summary);
    if (found == after.end()) continue;  // removed, or edited into another text
    if (GetParam().changed.contains(summary)) {
      EXPECT_NE(found->second, uids) << summary;
    } else {
      EXPECT_EQ(found->second, uids) << summary;
    }
  }
  // No UID of the edited file is one of another item's before.
  std::map<std::string, std::string> summary_of_uid;
  for (const auto& [summary, uids] : before) {
    for (const std::string& uid : uids) summary_of_uid[uid] = summary;
  }
  for (const auto& [summary, uids] : after) {
    for (const std::string& uid : uids) {
      const auto was = summary_of_uid.find(uid);
      if (was != summary_of_uid.end()) {
        EXPECT_EQ(was->second, summary) << uid;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UidAfterAnEdit,
    ::testing::Values(
        EditCase{"EntryInsertedBefore",
                 [](DiaryContents& f) {
                   f.records[0].entries.insert(f.records[0].entries.begin(),
                                               {.hour = 7, .text = "Early"});
                 },
                 {}},
        EditCase{"RecordInsertedBefore",
                 [](DiaryContents& f) {
                   f.records.insert(f.records.begin(),
                                    {.date = {126, 12, 21}, .entries = {{.hour = 9, .text = "x"}}});
                 },
                 {}},
        EditCase{"EntryRemovedBefore",
                 [](DiaryContents& f) { f.records[0].entries.erase(f.records[0].entries.begin()); },
                 {}},
        EditCase{"NoteRemovedBefore", [](DiaryContents& f) { f.records[0].note = ""; }, {}},
        EditCase{"EntryTextEdited",
                 [](DiaryContents& f) { f.records[0].entries[0].text = "Meeting!"; },
                 {"Meeting"}},
        EditCase{"EntryMovedToAnotherTime",
                 [](DiaryContents& f) { f.records[0].entries[1].minute = 30; },
                 {"Dentist"}},
        EditCase{"EntryMovedToAnotherDay",
                 [](DiaryContents& f) {
                   f.records[1].date = {126, 12, 24};
                 },
                 {"Train"}},
        EditCase{"NoteEdited", [](DiaryContents& f) { f.records[0].note = "Rent due today"; }, {}},
        EditCase{"RecurringEntryRemovedBefore",
                 [](DiaryContents& f) { f.recurring.erase(f.recurring.begin()); },
                 {}},
        EditCase{"RecurringEntryInsertedBefore",
                 [](DiaryContents& f) {
                   f.recurring.insert(f.recurring.begin(),
                                      {.hour = 6, .rule = builder::every_day_rule(), .text = "Up"});
                 },
                 {}},
        EditCase{"RecurringEntryRuleEdited",
                 [](DiaryContents& f) { f.recurring[1].rule.weekday_pattern = 0x04; },
                 {"Lunch"}},
        EditCase{"RecurringEntryTimeEdited",
                 [](DiaryContents& f) { f.recurring[1].hour = 13; },
                 {"Lunch"}},
        EditCase{"RecurringEntryTextEdited",
                 [](DiaryContents& f) { f.recurring[2].text = "Run"; },
                 {}}),
    testing::CaseName{});

TEST(ExportUids, EqualItemsAreCountedInFileOrderAndUnequalOnesAreNot) {
  const DayRecordFields twice{.date = {126, 12, 22},
                              .entries = {{.hour = 9, .text = "Tea"},
                                          {.hour = 9, .text = "Tea"},
                                          {.hour = 10, .text = "Tea"}}};
  const RecurringEntryFields daily{.hour = 8, .rule = builder::every_day_rule(), .text = "Post"};
  const auto uids = uids_by_summary({{twice}, {daily, daily}});
  ASSERT_EQ(uids.at("Tea").size(), 3U);
  ASSERT_EQ(uids.at("Post").size(), 2U);
  const auto once = uids_by_summary(
      {{{.date = {126, 12, 22}, .entries = {{.hour = 9, .text = "Tea"}}}}, {daily}});
  const std::string tea = once.at("Tea").at(0);
  const std::string post = once.at("Post").at(0);
  const std::string tea_stem = tea.substr(0, tea.find('@'));
  const std::string post_stem = post.substr(0, post.find('@'));
  EXPECT_EQ(uids.at("Tea")[0], tea);
  EXPECT_EQ(uids.at("Tea")[1], event_uid(tea_stem + ".2"));
  EXPECT_EQ(uids.at("Tea")[2].find(tea_stem), std::string::npos) << "10:00 is another item";
  EXPECT_EQ(uids.at("Post"), (std::vector<std::string>{post, event_uid(post_stem + ".2")}));
  // A stem is sixteen hexadecimal digits.
  for (const std::string& stem : {tea_stem, post_stem}) {
    EXPECT_EQ(stem.size(), 16U) << stem;
    EXPECT_EQ(stem.find_first_not_of("0123456789abcdef"), std::string::npos) << stem;
  }
}

TEST(ExportUids, AreUniqueAndTheSameWhateverTheRange) {
  // The same texts on several days, in several records of one day, as a
  // note and as an entry, and as recurring entries.
  const DiaryContents file{
      {{.date = {126, 12, 22}, .note = "Tea", .entries = {{.hour = 9, .text = "Tea"}}},
       {.date = {0, 1, 1}, .entries = {{.hour = 9, .text = "Tea"}}},
       {.date = {126, 12, 22}, .note = "Tea", .entries = {{.hour = 9, .text = "Tea"}}},
       {.date = {255, 12, 31}, .entries = {{.hour = 9, .text = "Tea"}}}},
      {{.hour = 9, .rule = builder::every_day_rule(), .text = "Tea"}}};
  const auto all = uids_by_summary(file);
  const std::vector<std::string>& teas = all.at("Tea");
  EXPECT_EQ(teas.size(), 7U);
  EXPECT_EQ(std::set<std::string>(teas.begin(), teas.end()).size(), teas.size());
  const std::set<std::string> every(teas.begin(), teas.end());
  const DayRange day{sys_days{2026y / December / 22}, sys_days{2026y / December / 22}};
  const auto of_the_day = uids_by_summary(file, day);
  for (const std::string& uid : of_the_day.at("Tea")) {
    EXPECT_TRUE(every.contains(uid)) << uid;
  }
}

// The stems are the hash that the UID's format names, byte for byte, so
// that a later version of the program gives an item the UID an earlier one
// did (worked out apart from the program, from that format): days before
// 1970 and after 2149 take all eight bytes of their number, a text its
// file's bytes, however long.
TEST(ExportUids, StemsAreTheHashOfWhatTheItemIs) {
  const DiaryContents file{
      {{.date = {126, 12, 22},
        .note = "Rent due",
        .entries = {{.hour = 9, .text = "Meeting"},
                    {.hour = 10, .minute = 15, .text = "Caf\x82, 10h"},
                    {.hour = 11, .text = std::string(300, 'x')}}},
       {.date = {55, 3, 1}, .entries = {{.hour = 7, .minute = 30, .text = "Dentist"}}},
       {.date = {255, 12, 31}, .entries = {{.hour = 23, .minute = 59, .text = "Year's end"}}},
       {.date = {126, 12, 22}, .entries = {{.hour = 12, .text = "Second record"}}}},
      {{.hour = 8, .rule = builder::every_day_rule(), .text = "Post"}}};
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Rent due", {"390dee855233576a@doket-export"}},
      {"Meeting", {"823109e90d3734dd@doket-export"}},
      {"Café, 10h", {"24deef65eeb7cc63@doket-export"}},
      {std::string(300, 'x'), {"d40a3d37d0a3bb12@doket-export"}},
      {"Dentist", {"a5c41ee146670da9@doket-export"}},
      {"Year's end", {"50173b79a495f25a@doket-export"}},
      {"Second record", {"c98570d27e74ed31@doket-export"}},
      {"Post", {"14ee3172eeb48e11@doket-export"}},
  };
  EXPECT_EQ(uids_by_summary(file), expected);
}

TEST(ExportUids, PartsOfOneItemShareItsStem) {
  EXPECT_EQ(event_uid("0123456789abcdef"), "0123456789abcdef@doket-export");
  EXPECT_EQ(event_uid("0123456789abcdef.2", 3), "0123456789abcdef.2-3@doket-export");
}

}  // namespace
}  // namespace doket
