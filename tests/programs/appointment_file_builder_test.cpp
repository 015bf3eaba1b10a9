// The builder's file on disk against its bytes in memory: padding is
// written as holes, and a file must still come out whole wherever the holes
// fall.
#include "appointment_file_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/case_name.h"
#include "support/run_doket.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::DayRecordFields;

// The 70,000 bytes of padding are what write_file leaves as a hole; the unpadded record supplies
// real data to place after it.
const DayRecordFields padded{.date = {126, 12, 22}, .note = "padded", .padding = 70'000};
const DayRecordFields unpadded{.date = {126, 12, 23}, .entries = {{.hour = 9, .text = "after"}}};

// Holds a function instead of a finished builder, so the file is put together inside the test that
// uses it.
struct WrittenCase {
  const char* name;
  std::function<AppointmentFileBuilder()> build;
  friend void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFile : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WriteFile, WritesTheBytesTheBuilderHolds) {
  const AppointmentFileBuilder file = GetParam().build();
  const std::string expected = file.bytes();
  // size() must count the padding as well. The test stops here on a mismatch, since the
  // comparisons below rely on the expected length.
  ASSERT_EQ(file.size(), expected.size());

  const testing::TempDir dir;
  const std::string path = dir.path("built.app");
  file.write_file(path);
  // Seeking beyond the end does not lengthen a file until something is written there, so a hole
  // that comes last is easily lost. The size on disk shows that directly.
  EXPECT_EQ(std::filesystem::file_size(path), expected.size());
  // Binary mode matters on Windows, where text mode would turn CR LF into LF and change the bytes
  // compared.
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, more than
  // 70,000 bytes each in the padded cases. The two sizes are reported instead.
  EXPECT_TRUE(written == expected) << written.size() << " bytes written of " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteFile,
    ::testing::Values(WrittenCase{"WithoutPadding",
                                  [] { return AppointmentFileBuilder::file({unpadded}); }},
                      WrittenCase{"PaddingInTheMiddle",
                                  [] {
                                    return AppointmentFileBuilder::file({padded, unpadded});
                                  }},
                      WrittenCase{"EndsInAPaddedRecord",
                                  [] {
                                    AppointmentFileBuilder file;
                                    // Built by hand because file() also adds what a complete file
                                    // needs after its records, and that would put data behind the
                                    // padding.
                                    file.header().day(padded);
                                    return file;
                                  }},
                      WrittenCase{"EndsInTwoPaddedRecords",
                                  [] {
                                    AppointmentFileBuilder file;
                                    // The first padding has a record after it and the second has
                                    // nothing, so both situations occur in one file.
                                    file.header().day(padded).day(padded);
                                    return file;
                                  }},
                      WrittenCase{"PaddedRecordThenRawBytes",
                                  [] {
                                    AppointmentFileBuilder file;
                                    // A single byte after the padding must land at its full
                                    // offset, not where the hole begins.
                                    file.header().day(padded).raw("\x01");
                                    return file;
                                  }}),
    testing::CaseName{});

}  // namespace
}  // namespace doket
