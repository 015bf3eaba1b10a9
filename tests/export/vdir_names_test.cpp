// The vdir's names kept compactly: each name found again as it was given,
// and the names listed in the order of their octets, as the manifest
// lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "export/vdir_manifest.h"
#include "export/vdir_names.h"

namespace doket {
namespace {

// Names of the export's own form, and names near it that are kept as text:
// each must come back the same, octet for octet.
const std::vector<std::string> names{
    "0123456789abcdef%40doket-export.ics",
    "0123456789abcdef.2%40doket-export.ics",
    "0123456789abcdef.10%40doket-export.ics",
    "0123456789abcdef-1%40doket-export.ics",
    "0123456789abcdef-12%40doket-export.ics",
    "0123456789abcdef.2-3%40doket-export.ics",
    "0123456789abcdef.2147483647-2147483647%40doket-export.ics",
    "ffffffffffffffff%40doket-export.ics",
    "0000000000000000%40doket-export.ics",
    // Kept as text: no form of the export's own.
    "0123456789ABCDEF%40doket-export.ics",     // upper-case digits
    "0123456789abcdef.02%40doket-export.ics",  // a leading zero
    "0123456789abcdef.0%40doket-export.ics",
    "0123456789abcdef-0%40doket-export.ics",
    "0123456789abcdef.2147483648%40doket-export.ics",  // past an int
    "0123456789abcdef.%40doket-export.ics",
    "0123456789abcdef-3.2%40doket-export.ics",  // part before count
    "0123456789abcde%40doket-export.ics",       // 15 digits
    "0123456789abcdef0%40doket-export.ics",     // 17 digits
    "0123456789abcdef%40doket-export.ICS",
    "a.ics",
    "%2Eb.ics",
};

TEST(VdirNames, FindsEachNameAsItWasGiven) {
  VdirNames kept;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(kept.find(names[i]), VdirNames::npos) << names[i];
    EXPECT_EQ(kept.add(names[i]), i);
  }
  ASSERT_EQ(kept.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(kept.find(names[i]), i) << names[i];
    EXPECT_EQ(kept.name(i), names[i]);
  }
  EXPECT_EQ(kept.find("0123456789abcdef.3%40doket-export.ics"), VdirNames::npos);
  EXPECT_EQ(kept.find("0123456789abcdee%40doket-export.ics"), VdirNames::npos);
}

TEST(VdirNames, SortsAsTheirOctets) {
  VdirNames kept;
  std::vector<std::string> given = names;
  // Many more, so that the table of slots grows and the hashes tie and
  // differ in every way.
  std::mt19937_64 random(27);
  for (int i = 0; i < 5000; ++i) {
    std::string name(16, '0');
    const std::uint64_t hash = random() % 4;  // few hashes: ties on the hash
    for (std::size_t d = 0; d < 16; ++d)
      name[d] = "0123456789abcdef"[(hash >> (4 * (15 - d))) & 0xFU];
    if (i % 3 != 0) name += "." + std::to_string(2 + i);
    if (i % 2 != 0) name += "-" + std::to_string(1 + i % 17);
    name += "%40doket-export.ics";
    if (std::find(given.begin(), given.end(), name) == given.end()) given.push_back(name);
  }
  for (const std::string& name : given) kept.add(name);
  for (std::size_t i = 0; i < given.size(); ++i) ASSERT_EQ(kept.find(given[i]), i);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < given.size(); i += 2) expected.push_back(given[i]);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> sorted;
  for (const std::uint32_t i : kept.sorted([](std::size_t i) { return i % 2 == 0; })) {
    sorted.push_back(kept.name(i));
  }
  EXPECT_EQ(sorted, expected);
}

// A manifest read in pieces of every size is read as it is whole; a
// journal's last line, cut short by a crash, is left out.
TEST(VdirManifestReader, ReadsPiecesOfAnySize) {
  const std::string text = std::string(vdir_manifest_signature) + "\na.ics\nb%40x.ics\n";
  for (std::size_t size = 1; size <= text.size(); ++size) {
    std::vector<std::string> listed;
    VdirManifestReader reader(vdir_manifest_signature,
                              [&](std::string_view name) { listed.emplace_back(name); });
    for (std::size_t at = 0; at < text.size(); at += size) reader.add(text.substr(at, size));
    EXPECT_TRUE(reader.finish(false)) << size;
    EXPECT_EQ(listed, (std::vector<std::string>{"a.ics", "b%40x.ics"})) << size;
  }
}

struct CutCase {
  const char* name;
  std::string text;
  bool journal_read;
  std::vector<std::string> listed;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class CutJournal : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutJournal, LeavesOutOnlyItsLastLine) {
  const CutCase& c = GetParam();
  std::vector<std::string> listed;
  VdirManifestReader reader(vdir_journal_signature,
                            [&](std::string_view name) { listed.emplace_back(name); });
  reader.add(c.text);
  EXPECT_EQ(reader.finish(true), c.journal_read);
  if (c.journal_read) {
    EXPECT_EQ(listed, c.listed);
  }
  // A manifest is never cut: the same text is no manifest unless whole.
  VdirManifestReader manifest(vdir_journal_signature, [](std::string_view) {});
  manifest.add(c.text);
  EXPECT_EQ(manifest.finish(false), c.journal_read && c.text.ends_with("\n"));
}

const std::string journal_head = std::string(vdir_journal_signature) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, CutJournal,
    ::testing::Values(CutCase{"Whole", journal_head + "a.ics\n", true, {"a.ics"}},
                      CutCase{"LastNameCut", journal_head + "a.ics\nb.i", true, {"a.ics"}},
                      CutCase{"Empty", "", true, {}},
                      CutCase{"SignatureCut", journal_head.substr(0, 10), true, {}},
                      CutCase{"AnotherSignature", "# a list\na.ics\n", false, {}},
                      CutCase{"BadNameBeforeTheCut", journal_head + "../a.ics\nb.i", false, {}}),
    [](const ::testing::TestParamInfo<CutCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace doket
