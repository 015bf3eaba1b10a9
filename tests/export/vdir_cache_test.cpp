// The vdir cache's records and its text: what a record depends on, what the
// writer gives, and which texts the reader refuses.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "export/vdir_cache.h"
#include "export/vdir_export.h"
#include "support/case_name.h"

namespace doket {
namespace {

// Checks the digests that stand for exported events, then the cache text that stores them by file
// name. cache_text runs the writer over a list of records, and read_cache feeds a text to the
// reader in pieces of a chosen size and returns the records with the verdict. The round trip joins
// the two, and the refused texts are mostly made by damaging what the writer gave.
const std::string event = "BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20261222T100000Z\r\nSUMMARY:Lunch\r\n";

TEST(VdirRecord, DependsOnTheTextButItsStampsAndOnEachPartOfTheIdentity) {
  const VdirDigest text = digest_but_for_stamps(event);
  EXPECT_EQ(digest_but_for_stamps(event), text);
  // This stamp is folded: a line break followed by a space continues the line. The digest has to
  // leave out the continuation as well, or T000000Z would count as text.
  EXPECT_EQ(digest_but_for_stamps(
                "BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20300101\r\n T000000Z\r\nSUMMARY:Lunch\r\n"),
            text);
  EXPECT_NE(digest_but_for_stamps("BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Lunch\r\n"),
            digest_but_for_stamps("BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Lunch\n"));
  EXPECT_NE(digest_but_for_stamps(
                "BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20261222T100000Z\r\nSUMMARY:Lunch \r\n"),
            text);

  const VdirFileIdentity identity{12, 345, 6789};
  const VdirDigest record = vdir_record(text, identity);
  EXPECT_EQ(vdir_record(text, identity), record);
  EXPECT_NE(vdir_record(digest_but_for_stamps("SUMMARY:Tea\r\n"), identity), record);
  // Each of these differs from identity in a single member, so a member left out of the record
  // would make one of them equal.
  for (const VdirFileIdentity& other :
       {VdirFileIdentity{13, 345, 6789}, VdirFileIdentity{12, 346, 6789},
        VdirFileIdentity{12, 345, 6790}}) {
    EXPECT_NE(vdir_record(text, other), record) << other.file << " " << other.size;
  }
}

using Records = std::vector<std::pair<std::string, VdirDigest>>;

std::string cache_text(const Records& records) {
  std::string text;
  const VdirFolder::Pieces put = [&text](std::string_view piece) { text += piece; };
  VdirCacheWriter writer(put);
  for (const auto& [name, record] : records) writer.add(name, record);
  writer.finish();
  return text;
}

// What a reader handed the text in pieces of `piece_octets` gives: the
// records, and whether the text was a cache.
std::pair<Records, bool> read_cache(std::string_view text, std::size_t piece_octets) {
  Records records;
  VdirCacheReader reader([&records](std::string_view name, const VdirDigest& record) {
    records.emplace_back(name, record);
  });
  for (std::size_t at = 0; at < text.size(); at += piece_octets) {
    reader.add(text.substr(at, piece_octets));
  }
  // The braces are evaluated left to right, so records is copied before finish() runs. A record
  // handed over only in finish() would be missing from the result.
  return {records, reader.finish()};
}

const Records two{{"a.ics", {0x0123456789abcdefU, 0xfedcba9876543210U}}, {"b%40x.ics", {0, 1}}};

TEST(VdirCache, ReadsBackWhatItWritesInAnyPieces) {
  const std::string text = cache_text(two);
  // A digest is written first half first, each half padded to 16 hex digits, so {0, 1} becomes 31
  // zeros and a 1.
  EXPECT_EQ(text.substr(0, text.find("# checksum ")),
            std::string(vdir_cache_signature) +
                "\n"
                "a.ics 0123456789abcdeffedcba9876543210\n"
                "b%40x.ics 00000000000000000000000000000001\n");
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, text.size()}) {
    EXPECT_EQ(read_cache(text, piece), std::make_pair(two, true)) << piece;
  }
  // A cache of no records is still valid, while the signature alone, without a checksum, is
  // refused below.
  EXPECT_EQ(read_cache(cache_text({}), 3), std::make_pair(Records{}, true));
}

struct BadCacheCase {
  std::string name;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCacheCase.
void PrintTo(const BadCacheCase& c, std::ostream* out) { *out << c.name; }

class BadCache : public ::testing::TestWithParam<BadCacheCase> {};

// A cache decides which files are not read: any text but one the writer
// gave, whole, is none, whichever way it was damaged or made.
TEST_P(BadCache, IsRefused) {
  for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 20U}) {
    EXPECT_FALSE(read_cache(GetParam().text, piece).second) << piece;
  }
}

// The text with the octet at `at` replaced.
std::string with_octet(std::string text, std::size_t at, char octet) {
  text[at] = octet;
  return text;
}

// Constants at namespace scope are initialized in the order they are defined here, so two has to
// stay above this line.
const std::string whole = cache_text(two);
const std::string head = std::string(vdir_cache_signature) + "\n";

// The first record starts at head.size(), and 6 more skips "a.ics " to the first digit of its
// digest, a 0 that becomes 1. That line is still well formed, so it takes the checksum to tell.
// The last four texts come from the writer unaltered, which shows that the names are checked by
// the reader.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadCache,
    ::testing::Values(
        BadCacheCase{"Empty", ""}, BadCacheCase{"SignatureAlone", head},
        BadCacheCase{"AnotherSignature", "# a list\n" + whole.substr(head.size())},
        BadCacheCase{"RecordDigitChanged", with_octet(whole, head.size() + 6, '1')},
        BadCacheCase{"NameChanged", with_octet(whole, head.size(), 'c')},
        BadCacheCase{"ChecksumDigitChanged",
                     with_octet(whole, whole.size() - 2,
                                whole[whole.size() - 2] == '0' ? '1' : '0')},
        BadCacheCase{"CutBeforeItsChecksum", whole.substr(0, whole.find("# checksum "))},
        BadCacheCase{"LastLineCutShort", whole.substr(0, whole.size() - 1)},
        BadCacheCase{"LineAfterTheChecksum", whole + "c.ics 00000000000000000000000000000001\n"},
        BadCacheCase{"TwoChecksums", whole + whole.substr(whole.find("# checksum "))},
        // Checksums that hold, of lines that are no records.
        BadCacheCase{"NameOutsideTheFolder", cache_text({{"../a.ics", {1, 2}}})},
        BadCacheCase{"NameNotOfTheExport", cache_text({{"notes.txt", {1, 2}}})},
        BadCacheCase{"NameWithASpace", cache_text({{"a b.ics", {1, 2}}})},
        BadCacheCase{"LineLongerThanAnyRecord",
                     cache_text({{std::string(4096, 'a') + ".ics", {1, 2}}})}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
