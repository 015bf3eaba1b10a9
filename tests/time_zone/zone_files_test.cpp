// Zones by name in a folder of zone files: which names are taken, and what
// a missing, damaged or sound file gives.
#include "time_zone/zone_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>

#include "support/tzif_builder.h"

namespace doket {
namespace {

namespace fs = std::filesystem;

TEST(ZoneName, NamesThatStayInsideTheFolder) {
  for (const char* name : {"UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+5",
                           "Etc/GMT-14", "EST5EDT", "America/Port-au-Prince"}) {
    EXPECT_TRUE(is_zone_name(name)) << name;
  }
  // The refused names are empty, absolute, have a dot or empty part, or hold a character such as a
  // backslash, colon, space or quote. The last has only ordinary characters, so its length or
  // depth must rule it out.
  for (const char* name :
       {"", "/etc/passwd", "../etc/passwd", "Europe/../../etc/passwd", "Europe/..", "./UTC",
        "Europe//Berlin", "Europe/", "Europe\\Berlin", "C:Berlin", "Europe/Ber lin",
        "Europe/Berlin\n", "Europe/Berlin;X=1", "Europe/Berlin:", "Europe/\"Berlin\"",
        "A/Name/Longer/Than/Any/Zone/Of/The/Database"}) {
    EXPECT_FALSE(is_zone_name(name)) << name;
  }
}

class ZoneFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps simultaneous runs out of each other's folder. Test is made here
    // because opening a file for output does not create its parent folder.
    folder_ = fs::temp_directory_path() / ("doket-zones-" + std::to_string(random()));
    fs::create_directories(folder_ / "Test");
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The stream is a temporary, closed when the statement ends, so the bytes are written before
  // load_zone reads them.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  fs::path folder_;
};

TEST_F(ZoneFolder, ASoundFileIsItsZone) {
  write("Test/Rule", testing::tzif_bytes(testing::rule_zone()));
  const ZoneLookup lookup = load_zone("Test/Rule", folder_);
  ASSERT_TRUE(std::holds_alternative<LoadedZone>(lookup));
  EXPECT_EQ(std::get<LoadedZone>(lookup).name, "Test/Rule");
  EXPECT_EQ(std::get<LoadedZone>(lookup).timeline.rule_years_from(), 2000);
}

TEST_F(ZoneFolder, NoFileAFolderOrABadNameIsNoZone) {
  // A sound zone file beside Test: joined to the folder, Test/../outside would reach it, so the
  // name itself has to be refused. An absolute path joined with / would replace folder_
  // altogether.
  write("outside", testing::tzif_bytes(testing::rule_zone()));
  for (const char* name : {"Test/Missing", "Test", "Test/../outside", "/etc/localtime"}) {
    EXPECT_TRUE(std::holds_alternative<UnknownZone>(load_zone(name, folder_))) << name;
  }
}

TEST_F(ZoneFolder, ADamagedFileIsNamed) {
  const std::string whole = testing::tzif_bytes(testing::rule_zone());
  write("Test/Truncated", whole.substr(0, whole.size() / 2));
  write("Test/Garbled", "TZif2" + std::string(200, '\xff'));
  // A file that exists but has no bytes counts as damaged, not as unknown.
  write("Test/Empty", "");
  for (const char* name : {"Test/Truncated", "Test/Garbled", "Test/Empty"}) {
    const ZoneLookup lookup = load_zone(name, folder_);
    ASSERT_TRUE(std::holds_alternative<DamagedZone>(lookup)) << name;
    EXPECT_EQ(std::get<DamagedZone>(lookup).file, folder_ / "Test" / fs::path(name).filename());
    EXPECT_FALSE(std::get<DamagedZone>(lookup).reason.empty());
  }
}

}  // namespace
}  // namespace doket
