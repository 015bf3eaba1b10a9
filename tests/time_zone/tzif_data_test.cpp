// The zone file reader: what a sound file holds, and that each way a file can
// be cut short or garbled is an error, never a zone.
#include "time_zone/tzif_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tzif_builder.h"

namespace doket {
namespace {

using testing::rule_zone;
using testing::tzif_bytes;

TEST(TzifData, VersionTwoReadsTheSixtyFourBitBlockAndTheFooter) {
  const TzifData data = parse_tzif(tzif_bytes(rule_zone()));
  ASSERT_EQ(data.transitions.size(), 5U);
  EXPECT_EQ(data.transitions[0].at, -2208988800);
  EXPECT_EQ(data.transitions[4].at, 972781200);
  EXPECT_EQ(data.transitions[1].type, 2U);
  ASSERT_EQ(data.types.size(), 3U);
  EXPECT_EQ(data.types[0].utc_offset, 1800);
  EXPECT_EQ(data.types[2].abbreviation, "DST");
  EXPECT_TRUE(data.types[2].is_dst);
  EXPECT_EQ(data.footer, "STD-1DST,M3.5.0,M10.5.0/3");
}

TEST(TzifData, TimesBeyondThirtyTwoBitsComeFromTheSecondBlock) {
  testing::TzifFields fields = rule_zone();
  fields.times.push_back(4102444800LL * 2);  // past 2038, past 32 bits
  fields.type_indexes.push_back(2);
  const TzifData data = parse_tzif(tzif_bytes(fields));
  ASSERT_EQ(data.transitions.size(), 6U);
  EXPECT_EQ(data.transitions.back().at, 4102444800LL * 2);
}

TEST(TzifData, VersionOneHasNoFooter) {
  testing::TzifFields fields = rule_zone();
  fields.version = '\0';
  const TzifData data = parse_tzif(tzif_bytes(fields));
  // 1900's transition is before what 32 bits hold.
  ASSERT_EQ(data.transitions.size(), 4U);
  EXPECT_EQ(data.transitions[0].at, 323830800);
  EXPECT_TRUE(data.footer.empty());
}

TEST(TzifData, EveryCutOfTheFileIsAnError) {
  const std::string whole = tzif_bytes(rule_zone());
  // The last byte, the footer's closing newline, included.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_THROW(parse_tzif(whole.substr(0, length)), TzifError) << length << " bytes";
  }
}

TEST(TzifData, GarbledFilesAreErrors) {
  const std::string whole = tzif_bytes(rule_zone());
  // The second header is at the end of the first block, of the four
  // transitions that 32 bits hold: 44 + 4 * 5 + 3 * 6 + 12.
  const std::size_t second = 44 + 4 * 5 + 3 * 6 + 12;
  ASSERT_EQ(whole.substr(second, 5), std::string("TZif2"));
  const std::size_t second_data = second + 44;
  // In the second block: five times of 8 bytes, then their type indexes
  // (from 40), then the types of 6 bytes (from 45: offset, DST flag at 49,
  // abbreviation index at 50).
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"not the magic", 0, "TZiF"},
      {"an unknown version", 4, "5"},
      {"the second header's magic", second, "TZix"},
      {"the headers' versions differ", second + 4, "3"},
      {"no local time types", second + 36, std::string("\0\0\0\0", 4)},
      {"transitions out of order", second_data, std::string(8, '\x7f')},
      {"a transition to a type that is not there", second_data + 40, "\x09"},
      {"a DST flag of 2", second_data + 49, "\x02"},
      {"an abbreviation index past the table", second_data + 50, "\x40"},
      {"no newline before the footer", whole.size() - 27, "x"},
      {"a control character in the footer", whole.size() - 3, "\x01"},
  };
  for (const Case& each : cases) {
    std::string bytes = whole;
    bytes.replace(each.at, each.bytes.size(), each.bytes);
    EXPECT_THROW(parse_tzif(bytes), TzifError) << each.what;
  }
  EXPECT_THROW(parse_tzif("random bytes that are no zone file at all, and long enough"), TzifError);
}

}  // namespace
}  // namespace doket
