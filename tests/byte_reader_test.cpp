/*
 * Tests ByteReader's integers, text, skips and limits over sources held in memory. Reads advance
 * one shared offset, and a Limit object confines them for as long as it lives. Going past the data
 * or the limit throws a FileError, and several tests then read on to show that the failed call
 * left the offset alone.
 */
#include "appointment_file/byte_reader.h"

#include <gtest/gtest.h>

#include "appointment_file/file_error.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using testing::MemorySource;
using testing::Seeking;

TEST(ByteReader, ReadsLittleEndianIntegers) {
  MemorySource source(std::string("\x34\x12\x78\x56\x34\x12\xAB", 7));
  ByteReader reader(source);
  EXPECT_EQ(reader.u16(), 0x1234);
  EXPECT_EQ(reader.u32(), 0x12345678U);
  EXPECT_EQ(reader.u8(), 0xAB);
  EXPECT_EQ(reader.offset(), 7U);
}

// After one byte, two remain and u32() needs four. The error gives offset 3, the end of the data,
// while the reader stays at 1, so u16() can still take both bytes.
TEST(ByteReader, EndOfDataThrowsWithoutMoving) {
  MemorySource source(std::string("\x01\x02\x03", 3));
  ByteReader reader(source);
  EXPECT_EQ(reader.u8(), 1);
  try {
    reader.u32();
    FAIL() << "read past the end";
  } catch (const FileError& error) {
    EXPECT_EQ(error.fault(), FileFault::ends_early);
    EXPECT_EQ(error.offset(), 3U);  // where the data ends
  }
  EXPECT_EQ(reader.offset(), 1U);
  EXPECT_EQ(reader.u16(), 0x0302);
  EXPECT_THROW(reader.u8(), FileError);
}

// The argument caps what is returned, not what is consumed: text(3) drops "def" but still passes
// its NUL, so the next call starts at "gh".
TEST(ByteReader, TextKeepsItsStartAndConsumesThroughTheNul) {
  MemorySource source(std::string("abcdef\0gh\0\0z", 12));
  ByteReader reader(source);
  EXPECT_EQ(reader.text(3), "abc");
  EXPECT_EQ(reader.text(39), "gh");
  EXPECT_EQ(reader.text(39), "");
  EXPECT_EQ(reader.u8(), 'z');
}

TEST(ByteReader, TextWithoutNulBeforeTheEndIsDamage) {
  MemorySource source("abc");
  ByteReader reader(source);
  EXPECT_THROW(reader.text(39), FileError);
}

TEST(ByteReader, TextLongerThanTheBufferIsScannedWhole) {
  std::string data(200'000, 'x');
  data += '\0';
  data += 'y';
  MemorySource source(data);
  ByteReader reader(source);
  EXPECT_EQ(reader.text(5), "xxxxx");
  EXPECT_EQ(reader.u8(), 'y');
}

TEST(ByteReader, LimitConfinesReadsAndNests) {
  MemorySource source("0123456789");
  ByteReader reader(source);
  {
    const ByteReader::Limit outer(reader, 8);
    EXPECT_EQ(reader.u16(), '0' | ('1' << 8));
    {
      // A limit is an absolute offset, not a count: at offset 2, a limit of 4 leaves two bytes.
      const ByteReader::Limit inner(reader, 4);
      EXPECT_EQ(reader.bytes(2), "23");
      EXPECT_THROW(reader.u8(), FileError);
      EXPECT_THROW(reader.skip(1), FileError);
    }
    // The outer limit holds again, and a wider one cannot widen it.
    const ByteReader::Limit wider(reader, 100);
    EXPECT_EQ(reader.bytes(4), "4567");
    EXPECT_THROW(reader.u8(), FileError);
  }
  // Both limits ended with the block, and the refused reads did not move the reader past 8.
  EXPECT_EQ(reader.u8(), '8');
}

TEST(ByteReader, TextMayNotRunPastTheLimit) {
  MemorySource source(std::string("abcdef\0", 7));
  ByteReader reader(source);
  const ByteReader::Limit record(reader, 4);
  EXPECT_THROW(reader.text(39), FileError);
}

TEST(ByteReader, LimitBehindThePositionIsDamage) {
  MemorySource source("0123456789");
  ByteReader reader(source);
  reader.skip(5);
  EXPECT_THROW(ByteReader::Limit(reader, 4), FileError);
  EXPECT_THROW(reader.skip_to(4), FileError);
}

class ByteReaderSkip : public ::testing::TestWithParam<Seeking> {};

TEST_P(ByteReaderSkip, LandsOnTheRightByteFarBeyondTheBuffer) {
  std::string data(1'000'000, '\0');
  data[10] = 'a';
  data[70'000] = 'b';
  data[999'999] = 'c';
  MemorySource source(data, GetParam());
  ByteReader reader(source);
  reader.skip(10);
  EXPECT_EQ(reader.u8(), 'a');
  reader.skip_to(70'000);
  EXPECT_EQ(reader.u8(), 'b');
  // Reading 'b' left the reader at 70,001, so this skip lands exactly on the last byte.
  reader.skip(999'999 - 70'001);
  EXPECT_EQ(reader.u8(), 'c');
  EXPECT_EQ(reader.offset(), 1'000'000U);
  // A source that refuses to seek has to be read through, so the count means something only when
  // seeking is allowed.
  if (GetParam() == Seeking::allowed) {
    EXPECT_LT(source.bytes_read(), 200'000U) << "skipped bytes were read";
  }
}

// One byte is left after the first skip, so skipping two overshoots by one.
TEST_P(ByteReaderSkip, PastTheEndIsDamage) {
  MemorySource source(std::string(100'000, 'x'), GetParam());
  ByteReader reader(source);
  reader.skip(99'999);
  EXPECT_THROW(reader.skip(2), FileError);
}

INSTANTIATE_TEST_SUITE_P(SeekingOrNot, ByteReaderSkip,
                         ::testing::Values(Seeking::allowed, Seeking::refused));

}  // namespace
}  // namespace doket
