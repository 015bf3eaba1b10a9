// Bytes in memory as a ByteSource: seekable like a regular file, or not,
// like a pipe. Counts what it hands out so tests can tell skipped from read.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "appointment_file/byte_source.h"

namespace doket::testing {

enum class Seeking { allowed, refused };

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string data, Seeking seeking = Seeking::allowed)
      : data_(std::move(data)), seeking_(seeking) {}

  std::size_t read(std::span<std::byte> buffer) override {
    const std::size_t count = std::min(buffer.size(), data_.size() - position_);
    std::memcpy(buffer.data(), data_.data() + position_, count);
    position_ += count;
    bytes_read_ += count;
    return count;
  }

  [[nodiscard]] bool can_seek() const override { return seeking_ == Seeking::allowed; }

  std::uint64_t seek_forward(std::uint64_t count) override {
    const auto moved =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, data_.size() - position_));
    position_ += moved;
    return moved;
  }

  [[nodiscard]] std::size_t bytes_read() const { return bytes_read_; }

 private:
  std::string data_;
  Seeking seeking_;
  std::size_t position_ = 0;
  std::size_t bytes_read_ = 0;
};

}  // namespace doket::testing
