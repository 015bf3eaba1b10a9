// An event's UID says what its item is: its day, time and text (a
// recurring entry: its rule, time and text). Inserting, removing or editing
// one item leaves every other item's UID as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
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

// Equal items are counted within their record, the k-th getting ".k",
// whether the record's hashes are few enough to be looked through in turn
// or, past UidStems::few_hashes of them, counted in a map: the hashes are
// given here, each item's count compared with one counted apart, record by
// record, and the stem's digits with the hash's.
struct RecordsCase {
  const char* name;
  std::vector<std::vector<std::uint64_t>> records;  // each record's items' hashes
  friend void PrintTo(const RecordsCase& c, std::ostream* os) { *os << c.name; }
};

constexpr std::size_t few = UidStems::few_hashes;

// n hashes, none equal, spread as an item's hash is.
std::vector<std::uint64_t> distinct(std::size_t n, std::uint64_t first = 1) {
  std::vector<std::uint64_t> hashes;
  for (std::uint64_t i = first; i < first + n; ++i) hashes.push_back(i * 0x9E3779B97F4A7C15ULL);
  return hashes;
}
std::vector<std::uint64_t> repeated(std::uint64_t hash, std::size_t n) {
  return std::vector<std::uint64_t>(n, hash);
}
// `texts` hashes in turn, `rounds` times over.
std::vector<std::uint64_t> interleaved(std::size_t texts, std::size_t rounds) {
  std::vector<std::uint64_t> hashes;
  for (std::size_t round = 0; round < rounds; ++round) {
    const std::vector<std::uint64_t> one_round = distinct(texts);
    hashes.insert(hashes.end(), one_round.begin(), one_round.end());
  }
  return hashes;
}
std::vector<std::uint64_t> joined(std::initializer_list<std::vector<std::uint64_t>> parts) {
  std::vector<std::uint64_t> hashes;
  for (const std::vector<std::uint64_t>& part : parts) {
    hashes.insert(hashes.end(), part.begin(), part.end());
  }
  return hashes;
}

// The hash's sixteen hexadecimal digits, as its stem begins.
std::string hex_digits(std::uint64_t hash) {
  std::string digits(uncounted_stem_octets, '0');
  for (auto at = digits.rbegin(); at != digits.rend(); ++at, hash >>= 4) {
    *at = "0123456789abcdef"[hash & 0xFU];
  }
  return digits;
}

class UidCountsInARecord : public ::testing::TestWithParam<RecordsCase> {};

TEST_P(UidCountsInARecord, AreTheItemsOfTheHashSoFar) {
  const sys_days first_day{2026y / December / 22};
  UidStems stems;
  int record_of_day = 0;
  sys_days day = first_day;
  for (std::size_t r = 0; r < GetParam().records.size(); ++r) {
    // Records alternate between a day's second record and a new day's first.
    if (r > 0) {
      record_of_day = 1 - record_of_day;
      if (record_of_day == 0) day += days{1};
    }
    const DatedItem item{.day = day, .hour = 9, .text = "Tea", .record_of_day = record_of_day};
    std::map<std::uint64_t, int> counted;
    const std::vector<std::uint64_t>& hashes = GetParam().records[r];
    for (std::size_t i = 0; i < hashes.size(); ++i) {
      std::array<char, max_stem_octets> text{};
      const std::string stem(text.data(), stems.put_dated_stem(text.data(), item, hashes[i]));
      const int expected = ++counted[hashes[i]];
      const std::string want =
          hex_digits(hashes[i]) + (expected == 1 ? "" : "." + std::to_string(expected));
      ASSERT_EQ(stem, want) << "record " << r << ", item " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hashes, UidCountsInARecord,
    ::testing::Values(
        RecordsCase{"OneItem", {distinct(1)}},
        RecordsCase{"AsManyHashesAsTheListHolds", {joined({distinct(few), distinct(few)})}},
        // The list's every hash, and the one that moves them, after the move.
        RecordsCase{"OneHashPastTheList", {joined({distinct(few + 1), distinct(few + 1)})}},
        RecordsCase{"ManyRepeatsOfOneText", {repeated(distinct(1)[0], 1000)}},
        RecordsCase{"ManyRepeatsPastTheSwitch",
                    {joined({distinct(few + 1), repeated(distinct(1, few)[0], 500),
                             repeated(distinct(1, few + 1)[0], 500), distinct(few + 1)})}},
        RecordsCase{"InterleavedTexts",
                    {interleaved(3, 400), interleaved(few - 1, 20), interleaved(few + 1, 20),
                     interleaved(3 * few, 10)}},
        // A hash of 0 is what the list's unused places hold.
        RecordsCase{"HashZero", {joined({repeated(0, 2), distinct(few), repeated(0, 2)})}},
        // Counts start again at each record, the map's as the list's: a
        // large record, the same again, a small one, and a large one.
        RecordsCase{"EachRecordCountsAnew",
                    {joined({distinct(few + 1), distinct(few + 1)}), distinct(few + 1), distinct(3),
                     joined({distinct(2 * few), distinct(2 * few)}), distinct(1)}}),
    testing::CaseName{});

TEST(ExportUids, PartsOfOneItemShareItsStem) {
  EXPECT_EQ(event_uid("0123456789abcdef"), "0123456789abcdef@doket-export");
  EXPECT_EQ(event_uid("0123456789abcdef.2", 3), "0123456789abcdef.2-3@doket-export");
}

}  // namespace
}  // namespace doket
