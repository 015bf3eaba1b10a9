// A forward-only, buffered reader of the appointment file's fields.
//
// Multi-byte integers are little-endian. Every read is checked against the
// end of the data and against the current limit (the end of the record being
// read); a read that would pass the limit throws FileError (outside_record)
// and leaves the position within the limit; one that meets the end of the
// data throws FileError (ends_early) at the offset where the data ends.
// The errors speak of "a field" until the scans name the field they were
// reading (FileError::of). Skips seek where the source allows it and read
// and discard where it does not (a pipe).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "appointment_file/byte_source.h"
#include "appointment_file/file_error.h"

namespace doket {

class ByteReader {
 public:
  // Reads the first bytes of source at once.
  explicit ByteReader(ByteSource& source);

  // The field reads are inline: a scan is little else.
  std::uint8_t u8() {
    require(1);
    return std::to_integer<std::uint8_t>(buffer_[begin_++]);
  }

  std::uint16_t u16() {
    require(2);
    const auto value =
        static_cast<std::uint16_t>(std::to_integer<unsigned>(buffer_[begin_]) |
                                   std::to_integer<unsigned>(buffer_[begin_ + 1]) << 8);
    begin_ += 2;
    return value;
  }

  std::uint32_t u32() {
    require(4);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value |= std::to_integer<std::uint32_t>(buffer_[begin_ + i]) << (8 * i);
    }
    begin_ += 4;
    return value;
  }

  // Reads count bytes.
  std::string bytes(std::size_t count);

  // The same as a view into the buffer, or into `spill` when count is more
  // than the buffer holds. The view lasts until the next read.
  std::string_view bytes(std::size_t count, std::string& spill);

  // Reads a NUL-terminated text, the NUL included, and returns its first
  // `keep` characters (the NUL not counted).
  std::string text(std::size_t keep);

  // The same without a copy where it can: a view into the buffer when the
  // text and its NUL lie in it (almost always), else into `spill`. The view
  // lasts until the next read.
  std::string_view text(std::size_t keep, std::string& spill) {
    const auto within_limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(end_ - begin_, limit_ - offset()));
    const auto* chunk = reinterpret_cast<const char*>(&buffer_[begin_]);
    const auto* nul = static_cast<const char*>(std::memchr(chunk, 0, within_limit));
    if (nul == nullptr) {
      spill = text(keep);
      return spill;
    }
    const auto length = static_cast<std::size_t>(nul - chunk);
    begin_ += length + 1;
    return {chunk, std::min(length, keep)};
  }

  void skip(std::uint64_t count) {
    if (count <= end_ - begin_ && count <= limit_ - offset()) {
      begin_ += static_cast<std::size_t>(count);
    } else {
      skip_beyond_buffer(count);
    }
  }
  // Skips to an absolute offset, which must not lie behind the position.
  void skip_to(std::uint64_t target);

  // The offset of the next byte to be read, from the start of the data.
  [[nodiscard]] std::uint64_t offset() const { return buffer_offset_ + begin_; }

  // While alive, confines every read to the bytes before `end` (an absolute
  // offset); limits nest. Throws FileError (outside_record) when the
  // position is already past `end`.
  class Limit {
   public:
    Limit(ByteReader& reader, std::uint64_t end);
    ~Limit();
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

   private:
    ByteReader& reader_;
    std::uint64_t saved_end_;
  };

 private:
  // Makes sure `count` bytes within the limit are in the buffer; throws at
  // the limit or the end of data.
  void require(std::size_t count) {
    if (end_ - begin_ < count || count > limit_ - offset()) refill(count);
  }
  void refill(std::size_t count);
  void skip_beyond_buffer(std::uint64_t count);
  // Throws unless `count` more bytes lie within the limit.
  void check_limit(std::uint64_t count) const;
  // Reads more bytes into the buffer; returns false at the end of data.
  bool fill();
  [[noreturn]] void fail(FileFault fault) const;

  ByteSource& source_;
  // Left uninitialized: only bytes that were read are ever looked at.
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t begin_ = 0;            // next unread byte in buffer_
  std::size_t end_ = 0;              // one past the last valid byte in buffer_
  std::uint64_t buffer_offset_ = 0;  // offset of buffer_[0] in the data
  std::size_t read_ahead_;
  std::uint64_t limit_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace doket
