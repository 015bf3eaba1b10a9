#include "appointment_file/byte_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "appointment_file/file_error.h"

namespace doket {

namespace {

// Large enough that a typical appointment file arrives in one read.
constexpr std::size_t buffer_capacity = std::size_t{64} * 1024;

// After a seek only the next record's first bytes are surely needed: read
// little, and double the read-ahead while reading goes on sequentially.
constexpr std::size_t read_ahead_after_seek = 512;

}  // namespace

ByteReader::ByteReader(ByteSource& source)
    : source_(source),
      buffer_(std::make_unique_for_overwrite<std::byte[]>(buffer_capacity)),
      read_ahead_(buffer_capacity) {
  fill();
}

std::string ByteReader::bytes(std::size_t count) {
  check_limit(count);
  std::string result;
  result.reserve(count);
  while (result.size() < count) {
    if (begin_ == end_ && !fill()) fail(FileFault::ends_early);
    const std::size_t take = std::min(count - result.size(), end_ - begin_);
    result.append(reinterpret_cast<const char*>(&buffer_[begin_]), take);
    begin_ += take;
  }
  return result;
}

std::string_view ByteReader::bytes(std::size_t count, std::string& spill) {
  if (count > buffer_capacity) {
    spill = bytes(count);
    return spill;
  }
  require(count);
  const auto* start = reinterpret_cast<const char*>(&buffer_[begin_]);
  begin_ += count;
  return {start, count};
}

std::string ByteReader::text(std::size_t keep) {
  std::string result;
  for (;;) {
    if (offset() == limit_) fail(FileFault::outside_record);
    if (begin_ == end_ && !fill()) fail(FileFault::ends_early);
    const auto within_limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(end_ - begin_, limit_ - offset()));
    const auto* chunk = reinterpret_cast<const char*>(&buffer_[begin_]);
    const auto* nul = static_cast<const char*>(std::memchr(chunk, 0, within_limit));
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(nul - chunk) : within_limit;
    if (result.size() < keep) result.append(chunk, std::min(length, keep - result.size()));
    if (nul != nullptr) {
      begin_ += length + 1;
      return result;
    }
    begin_ += length;
  }
}

void ByteReader::skip_beyond_buffer(std::uint64_t count) {
  check_limit(count);
  while (count > end_ - begin_) {
    count -= end_ - begin_;
    buffer_offset_ += end_;
    begin_ = end_ = 0;
    // A skip that the next read would cover anyway reads on; a longer one
    // seeks, where the source allows it.
    if (source_.can_seek() && count > read_ahead_) {
      const std::uint64_t moved = source_.seek_forward(count);
      buffer_offset_ += moved;
      read_ahead_ = read_ahead_after_seek;
      if (moved < count) fail(FileFault::ends_early);
      return;
    }
    if (!fill()) fail(FileFault::ends_early);
  }
  begin_ += static_cast<std::size_t>(count);
}

void ByteReader::skip_to(std::uint64_t target) {
  if (target < offset()) fail(FileFault::outside_record);
  skip(target - offset());
}

void ByteReader::refill(std::size_t count) {
  check_limit(count);
  while (end_ - begin_ < count) {
    if (!fill()) fail(FileFault::ends_early);
  }
}

void ByteReader::check_limit(std::uint64_t count) const {
  if (count > limit_ - offset()) fail(FileFault::outside_record);
}

bool ByteReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.get(), &buffer_[begin_], end_ - begin_);
    buffer_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t want = std::min(read_ahead_, buffer_capacity - end_);
  const std::size_t got = source_.read(std::span(buffer_.get() + end_, want));
  end_ += got;
  read_ahead_ = std::min(read_ahead_ * 2, buffer_capacity);
  return got > 0;
}

void ByteReader::fail(FileFault fault) const {
  // At the end of the data, all of it is in the buffer: its end says where
  // the file ends.
  if (fault == FileFault::ends_early) {
    const std::uint64_t at = buffer_offset_ + end_;
    // Data that ends because it cannot be read says why.
    std::string reason = source_.read_error();
    if (!reason.empty()) throw FileError::read_error(at, std::move(reason));
    throw FileError::ends_early(at);
  }
  throw FileError::outside_record(offset());
}

ByteReader::Limit::Limit(ByteReader& reader, std::uint64_t end)
    : reader_(reader), saved_end_(reader.limit_) {
  if (end < reader.offset()) reader.fail(FileFault::outside_record);
  reader.limit_ = std::min(saved_end_, end);
}

ByteReader::Limit::~Limit() { reader_.limit_ = saved_end_; }

}  // namespace doket
