// A forward-only source of bytes for the reader: an open file, a pipe, or
// memory in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace doket {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to buffer.size() bytes; returns how many. Returns 0 only at the
  // end of the data, or when the data can no longer be read (a device
  // error, which read_error() then names). A source that failed once
  // returns 0 from then on, whatever the system would give again.
  virtual std::size_t read(std::span<std::byte> buffer) = 0;

  // Empty, or the system's reason why the last read failed.
  [[nodiscard]] virtual std::string read_error() const { return {}; }

  // True when seek_forward() can move without reading (a regular file).
  [[nodiscard]] virtual bool can_seek() const = 0;

  // Moves forward by up to count bytes without reading them and returns how
  // far it moved: less than count only at the end of the data. Called only
  // when can_seek() is true.
  virtual std::uint64_t seek_forward(std::uint64_t count) = 0;
};

}  // namespace doket
