/*
 * Tests which headers check_header() accepts, where it leaves the reader, and how it words a
 * rejection. Headers come from a literal byte string, which pins the layout independently of the
 * builder, and from AppointmentFileBuilder, which varies one or two fields at a time. Both pass
 * through a ByteSource and a ByteReader to check_header(), which either returns with the reader
 * just past the header or throws a FileError. Every rejection tested here has the fault
 * not_appointment_file, even when the data simply ends too soon.
 */
#include "appointment_file/header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "appointment_file/file_error.h"
#include "appointment_file_builder.h"
#include "support/case_name.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using builder::HeaderFields;

// The literal bytes of an accepted header, to pin the layout.
const std::string literal_header(
    "\x10\x20\x30\x40"      // record length
    "\x50\x60"              // block length
    "\x00\x00\x00\x00"      // year, month, day, lead byte
    "\x05\x00\x01\x02\x03"  // L1 = 5, three date bytes
    "\x10\x00"              // L2 = 16
    "CALENDAR 3/87\x00"
    "\xAA\xBB\xCC\xDD",
    35);

// The "R" stands for the first byte after the header. Reading it back shows that all 35 header
// bytes were consumed, the four after the signature included, and nothing more.
TEST(CheckHeader, LeavesTheReaderAtTheFirstDayRecord) {
  testing::MemorySource source(literal_header + "R");
  ByteReader reader(source);
  check_header(reader);
  EXPECT_EQ(reader.offset(), literal_header.size());
  EXPECT_EQ(reader.u8(), 'R');
}

struct HeaderCase {
  const char* name;
  HeaderFields header;
  const char* reason = nullptr;  // why the header is rejected; null: accepted
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

// An accepted header leaves the reader at the first day record, here "R".
TEST_P(HeaderCheck, AcceptsOnlyTheAppointmentFileSignature) {
  AppointmentFileBuilder file;
  file.header(GetParam().header).raw("R");
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  // Both outcomes share one body: returning is right only for a null reason, throwing only for a
  // set one. ASSERT stops the test on the wrong outcome, so the catch block never builds a string
  // from a null reason.
  try {
    check_header(reader);
    ASSERT_EQ(GetParam().reason, nullptr) << "accepted";
    // The "R" is the last byte of the file, so its offset is the size less 1.
    EXPECT_EQ(reader.offset(), file.size() - 1);
    EXPECT_EQ(reader.u8(), 'R');
  } catch (const FileError& error) {
    ASSERT_NE(GetParam().reason, nullptr) << error.what();
    EXPECT_EQ(error.fault(), FileFault::not_appointment_file);
    EXPECT_EQ(error.what(), "not an appointment file: " + std::string(GetParam().reason));
  }
}

// Fields not named in the braces keep their defaults, so a case differs from an accepted header in
// its signature field alone.
HeaderFields signature(std::string field) { return {.signature_field = std::move(field)}; }

// Ten fixed bytes, a date block of 2 and the two-byte signature length put the signature at 10 + 2
// + 2 = 14. A date block of 5 moves it to 17.
constexpr const char* not_the_signature = "the signature at byte 14 is not \"CALENDAR 3/87\"";

// Lengths count their own two bytes: 13 characters make a signature length of 15, and 16 with the
// NUL. Strings holding a NUL are given an explicit size, as the constructor would otherwise stop
// there. The long fields show that the reader moves on by the stored length, not to the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderCheck,
    ::testing::Values(
        HeaderCase{"Length15WithoutNul", signature("CALENDAR 3/87")},
        HeaderCase{"Length16WithNul", signature(std::string("CALENDAR 3/87\0", 14))},
        HeaderCase{"LongerFieldWithNulAfterTheSignature",
                   signature(std::string("CALENDAR 3/87\0junk after the NUL", 32))},
        HeaderCase{"LongFieldIsSkippedPastItsNul",
                   signature(std::string("CALENDAR 3/87\0", 14) + std::string(500, 'j'))},
        HeaderCase{"VeryLongField",
                   signature(std::string("CALENDAR 3/87\0", 14) + std::string(3000, 'j'))},
        HeaderCase{"DateBlockOf5", {.date_block_length = 5}},
        HeaderCase{"DateBlockOf3", {.date_block_length = 3}},
        HeaderCase{"DateBlockOf2", {.date_block_length = 2}},
        HeaderCase{"DateBlockOf5MovesTheSignature",
                   {.date_block_length = 5, .signature_field = "calendar 3/87"},
                   "the signature at byte 17 is not \"CALENDAR 3/87\""},
        HeaderCase{"LowerCase", signature(std::string("calendar 3/87\0", 14)), not_the_signature},
        HeaderCase{"LastCharacterChanged", signature(std::string("CALENDAR 3/88\0", 14)),
                   not_the_signature},
        HeaderCase{"OneCharacterMore", signature(std::string("CALENDAR 3/87X\0", 15)),
                   not_the_signature},
        HeaderCase{"OneCharacterLess", signature(std::string("CALENDAR 3/8\0", 13)),
                   not_the_signature},
        HeaderCase{"EmptyField", signature(""), not_the_signature},
        HeaderCase{"SignatureLength1",
                   {.signature_length = 1},
                   "the signature length (byte 12) is 1, below 2"},
        HeaderCase{"SignatureLength0",
                   {.signature_length = 0},
                   "the signature length (byte 12) is 0, below 2"},
        HeaderCase{"YearNotZero", {.year = 1}, "the header's year (byte 6) is not 0"},
        HeaderCase{"MonthNotZero", {.month = 1}, "the header's month (byte 7) is not 0"},
        HeaderCase{"DayNotZero", {.day = 1}, "the header's day (byte 8) is not 0"},
        HeaderCase{"LeadByteNotZero", {.lead = 0x80}, "the header's lead byte (byte 9) is not 0"}),
    testing::CaseName{});

// Covers cuts to 0 through 34 bytes. The message must give the place where the data ends, which
// equals the size of the cut, and not the start of the field being read.
TEST(CheckHeader, EveryCutOfTheHeaderIsRejected) {
  for (std::size_t size = 0; size < literal_header.size(); ++size) {
    testing::MemorySource source(literal_header.substr(0, size));
    ByteReader reader(source);
    try {
      check_header(reader);
      ADD_FAILURE() << "accepted a header cut to " << size << " bytes";
    } catch (const FileError& error) {
      EXPECT_EQ(error.fault(), FileFault::not_appointment_file) << size;
      EXPECT_EQ(error.what(), "not an appointment file: the file ends inside its header, at byte " +
                                  std::to_string(size));
    }
  }
}

// The given bytes, then `zeros` zero bytes that take no memory: a file far
// larger than any test could hold.
class SparseSource final : public ByteSource {
 public:
  // size_ is computed from start_, not from the moved-from parameter, so start_ must stay declared
  // before size_.
  SparseSource(std::string start, std::uint64_t zeros)
      : start_(std::move(start)), size_(start_.size() + zeros) {}

  std::size_t read(std::span<std::byte> buffer) override {
    // position_ never passes size_, so the subtraction cannot wrap; at the end it gives 0 and the
    // read returns 0. The minimum is taken in 64 bits because the rest of the file may not fit a
    // size_t.
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - position_));
    for (std::size_t i = 0; i < count; ++i, ++position_) {
      buffer[i] =
          position_ < start_.size() ? static_cast<std::byte>(start_[position_]) : std::byte{0};
    }
    return count;
  }
  [[nodiscard]] bool can_seek() const override { return true; }
  // Moves without touching any bytes and stops at the end, so a result smaller than count tells
  // the caller that the data ran out.
  std::uint64_t seek_forward(std::uint64_t count) override {
    const std::uint64_t moved = std::min(count, size_ - position_);
    position_ += moved;
    return moved;
  }

 private:
  std::string start_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// A signature length below 2 leaves no room even for itself; taken as a
// length less 2, it would wrap to 4 GiB, which a file can hold.
TEST(CheckHeader, SignatureLengthBelowTwoIsRejectedHoweverLongTheFile) {
  for (const int length : {0, 1}) {
    AppointmentFileBuilder file;
    file.header({.signature_length = static_cast<std::uint16_t>(length)});
    // 5 GiB is more than the wrapped length of nearly 4 GiB. In a short file the wrapped skip
    // would run off the end and be rejected for that instead, hiding a missing check. The 64-bit
    // operand keeps the shift from overflowing an int.
    SparseSource source(file.bytes(), std::uint64_t{5} << 30);
    ByteReader reader(source);
    try {
      check_header(reader);
      ADD_FAILURE() << "accepted a signature length of " << length;
    } catch (const FileError& error) {
      EXPECT_EQ(error.fault(), FileFault::not_appointment_file) << length;
    }
  }
}

}  // namespace
}  // namespace doket
