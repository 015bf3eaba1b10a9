/*
 * Checks how ByteReader takes integers, texts and runs of bytes from a source, and how it skips
 * and keeps to limits. Each test sets up a MemorySource and a reader on it; every read goes on
 * from where the last one ended, so the order of calls is part of the check. Reads that cannot be
 * met are expected to throw FileError. The parameterized tests compare two ways of reading the
 * same bytes, and run the same skips over a source that seeks and one that refuses to.
 */
#include "appointment_file/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "appointment_file/file_error.h"
#include "support/case_name.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using testing::MemorySource;
using testing::Seeking;

// The low byte comes first: 34 12 reads as 1234h. The offset counts the bytes taken, 2 + 4 + 1 =
// 7.
TEST(ByteReader, ReadsLittleEndianIntegers) {
  MemorySource source(std::string("\x34\x12\x78\x56\x34\x12\xAB", 7));
  ByteReader reader(source);
  EXPECT_EQ(reader.u16(), 0x1234);
  EXPECT_EQ(reader.u32(), 0x12345678U);
  EXPECT_EQ(reader.u8(), 0xAB);
  EXPECT_EQ(reader.offset(), 7U);
}

TEST(ByteReader, EndOfDataThrowsWithoutMoving) {
  MemorySource source(std::string("\x01\x02\x03", 3));
  ByteReader reader(source);
  EXPECT_EQ(reader.u8(), 1);
  try {
    // Four bytes are wanted at offset 1 and two are left. The error names offset 3, but the reader
    // stays at 1, so the u16 below still gets both.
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

TEST(ByteReader, TextKeepsItsStartAndConsumesThroughTheNul) {
  // The length is given because a string made from the bare literal would stop at its first NUL.
  MemorySource source(std::string("abcdef\0gh\0\0z", 12));
  ByteReader reader(source);
  // Three characters are kept but all of "abcdef" and its NUL are consumed, so the next text
  // starts at "gh". The NUL right after that one is an empty text, not an error.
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
  // At 200,000 characters the text spans more than three 64 KiB buffers, so the search for its NUL
  // must go on through refills though only five characters are kept.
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
      // A limit is an offset in the data, not a count: from position 2, a limit of 4 leaves two
      // bytes.
      const ByteReader::Limit inner(reader, 4);
      EXPECT_EQ(reader.bytes(2), "23");
      EXPECT_THROW(reader.u8(), FileError);
      EXPECT_THROW(reader.skip(1), FileError);
    }
    // The outer limit holds again, and a wider one cannot widen it.
    const ByteReader::Limit wider(reader, 100);
    // The limit of 8 still rules under the one of 100, so "4567" is the last that can be read.
    EXPECT_EQ(reader.bytes(4), "4567");
    EXPECT_THROW(reader.u8(), FileError);
  }
  // The failed reads moved nothing, so with the limits gone the next byte is the one at offset 8.
  EXPECT_EQ(reader.u8(), '8');
}

TEST(ByteReader, TextMayNotRunPastTheLimit) {
  MemorySource source(std::string("abcdef\0", 7));
  ByteReader reader(source);
  const ByteReader::Limit record(reader, 4);
  // The data has a NUL at offset 6, but the limit ends at 4; the text is refused, not cut to
  // "abcd".
  EXPECT_THROW(reader.text(39), FileError);
}

TEST(ByteReader, LimitBehindThePositionIsDamage) {
  MemorySource source("0123456789");
  ByteReader reader(source);
  reader.skip(5);
  // The position is already 5. Neither a limit nor skip_to may lie behind it.
  EXPECT_THROW(ByteReader::Limit(reader, 4), FileError);
  EXPECT_THROW(reader.skip_to(4), FileError);
}

// The readings in place (a view into the buffer, or the spill string) and
// the copying ones agree: the same text or bytes and the same position
// after, or the same fault at the same offset (where no scan goes on). Cases lie within the first
// read, across a refill of the 64 KiB buffer, beyond the buffer, and at the record's limit and the
// data's end.
struct InPlaceCase {
  const char* name;
  // At least 1: the test reads one byte and skips `skipped` - 1, which would wrap around at 0.
  std::size_t skipped;  // bytes read before, with u8 and skip
  std::string data;
  bool text = true;       // text(keep) or bytes(count)
  std::size_t count = 0;  // keep, or count
  // Counted from the start of the data, so it must not be less than `skipped`: the Limit is made
  // outside the try block, and its throw would escape.
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  friend void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }
};

// `nul` must be below `size`. The letters repeat every 26 bytes, and 65,536 leaves a remainder of
// 16 by 26, so data taken one whole buffer off shows different letters.
std::string with_nul_at(std::size_t size, std::size_t nul) {
  std::string data(size, 'a');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 26);
  data[nul] = '\0';
  return data;
}

class InPlaceReading : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlaceReading, AgreesWithTheCopyingReads) {
  const InPlaceCase& c = GetParam();
  const auto read = [&c](bool in_place) {
    // With seeking refused, the skipped bytes have to be read, which brings the reader to the
    // case's place in its buffer.
    MemorySource source(c.data, Seeking::refused);
    ByteReader reader(source);
    reader.u8();
    reader.skip(c.skipped - 1);
    const ByteReader::Limit limit(reader, c.limit);
    std::string result;
    std::string spill;
    try {
      if (c.text) {
        // The view is copied at once, while the buffer and `spill` behind it are still unchanged.
        result = in_place ? std::string(reader.text(c.count, spill)) : reader.text(c.count);
      } else {
        result = in_place ? std::string(reader.bytes(c.count, spill)) : reader.bytes(c.count);
      }
    } catch (const FileError& error) {
      return "fault " + std::to_string(static_cast<int>(error.fault())) + " at " +
             std::to_string(error.offset());
    }
    return result + " then at " + std::to_string(reader.offset());
  };
  const std::string copied = read(false);
  EXPECT_EQ(read(true), copied);
}

// Must equal the reader's own buffer size; otherwise the cases still pass but no longer meet its
// edges.
constexpr std::size_t buffer = std::size_t{64} * 1024;

// TextAcrossARefill starts 20 bytes before the buffer's end and runs 50 characters. With the NUL
// at offset 40, a limit of 41 just takes it in and one of 30 does not. BytesPastTheEnd asks for 91
// of the 90 bytes left.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceReading,
    ::testing::Values(
        InPlaceCase{"TextInTheFirstRead", 10, with_nul_at(100, 40), true, 39},
        InPlaceCase{"TextCutToKeep", 10, with_nul_at(100, 40), true, 5},
        InPlaceCase{"TextAcrossARefill", buffer - 20, with_nul_at(buffer + 100, buffer + 30), true,
                    39},
        InPlaceCase{"TextLongerThanTheBuffer", 3, with_nul_at(3 * buffer, 2 * buffer), true,
                    buffer + 7},
        InPlaceCase{"TextPastTheLimit", 10, with_nul_at(100, 40), true, 39, 30},
        InPlaceCase{"TextEndingAtTheLimit", 10, with_nul_at(100, 40), true, 39, 41},
        InPlaceCase{"TextWithoutANul", 10, std::string(100, 'a'), true, 39},
        InPlaceCase{"BytesInTheFirstRead", 10, with_nul_at(100, 40), false, 50},
        InPlaceCase{"BytesAcrossARefill", buffer - 20, with_nul_at(buffer + 100, 5), false, 60},
        InPlaceCase{"BytesAsManyAsTheBuffer", 1, with_nul_at(buffer + 10, 5), false, buffer},
        InPlaceCase{"BytesMoreThanTheBuffer", 1, with_nul_at(2 * buffer, 5), false, buffer + 1},
        InPlaceCase{"BytesPastTheLimit", 10, with_nul_at(100, 40), false, 50, 30},
        InPlaceCase{"BytesPastTheEnd", 10, with_nul_at(100, 40), false, 91}),
    testing::CaseName{});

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
  // Reading 'b' left the position at 70,001, so the distance is taken from there.
  reader.skip(999'999 - 70'001);
  EXPECT_EQ(reader.u8(), 'c');
  EXPECT_EQ(reader.offset(), 1'000'000U);
  // Only a seeking source can pass over bytes unread. The bound leaves room for three full
  // buffers, 196,608 bytes.
  if (GetParam() == Seeking::allowed) {
    EXPECT_LT(source.bytes_read(), 200'000U) << "skipped bytes were read";
  }
}

TEST_P(ByteReaderSkip, PastTheEndIsDamage) {
  MemorySource source(std::string(100'000, 'x'), GetParam());
  ByteReader reader(source);
  reader.skip(99'999);
  // One byte is left, so skipping two must fail in the skip itself, not at a later read, whether
  // or not the source seeks.
  EXPECT_THROW(reader.skip(2), FileError);
}

INSTANTIATE_TEST_SUITE_P(SeekingOrNot, ByteReaderSkip,
                         ::testing::Values(Seeking::allowed, Seeking::refused));

}  // namespace
}  // namespace doket
