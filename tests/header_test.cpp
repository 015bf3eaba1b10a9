#include "appointment_file/header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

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

// The given bytes, then `zeros` zero bytes that take no memory: a file far
// larger than any test could hold.
class SparseSource final : public ByteSource {
 public:
  SparseSource(std::string start, std::uint64_t zeros)
      : start_(std::move(start)), size_(start_.size() + zeros) {}

  std::size_t read(std::span<std::byte> buffer) override {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - position_));
    for (std::size_t i = 0; i < count; ++i, ++position_) {
      buffer[i] = position_ < start_.size() ? static_cast<std::byte>(start_[position_])
                                            : std::byte{0};
    }
    return count;
  }
  [[nodiscard]] bool can_seek() const override { return true; }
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
