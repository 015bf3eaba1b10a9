#include "appointment_file/header.h"

#include <gtest/gtest.h>

#include "appointment_file/file_error.h"
#include "appointment_file_builder.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::HeaderSpec;

// The literal bytes of an accepted header, to pin the layout.
const std::string literal_header(
    "\x10\x20\x30\x40"     // record length
    "\x50\x60"             // block length
    "\x00\x00\x00\x00"     // year, month, day, lead byte
    "\x05\x00\x01\x02\x03" // L1 = 5, three date bytes
    "\x10\x00"             // L2 = 16
    "CALENDAR 3/87\x00"
    "\xAA\xBB\xCC\xDD",
    35);

TEST(CheckHeader, LeavesTheReaderAtTheFirstDayRecord) {
  testing::MemorySource source(literal_header + "R");
  ByteReader reader(source);
  check_header(reader);
  EXPECT_EQ(reader.offset(), literal_header.size());
  EXPECT_EQ(reader.u8(), 'R');
}

TEST(CheckHeader, LongSignatureFieldIsSkippedPastItsNul) {
  AppointmentFileBuilder file;
  file.header({.signature_field = std::string("CALENDAR 3/87\0", 14) + std::string(500, 'j')})
      .raw("R");
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  check_header(reader);
  EXPECT_EQ(reader.u8(), 'R');
}

TEST(CheckHeader, EveryCutOfTheHeaderIsRejected) {
  for (std::size_t size = 0; size < literal_header.size(); ++size) {
    testing::MemorySource source(literal_header.substr(0, size));
    ByteReader reader(source);
    try {
      check_header(reader);
      ADD_FAILURE() << "accepted a header cut to " << size << " bytes";
    } catch (const FileError& error) {
      EXPECT_EQ(error.fault(), FileFault::not_appointment_file) << size;
    }
  }
}

}  // namespace
}  // namespace doket
