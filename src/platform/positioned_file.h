// What the platforms' files share: a regular file is read at a position
// kept here, so that seeking forward is arithmetic and costs no system
// call; a pipe is read in turn and cannot seek.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/file.h"

namespace doket {

class PositionedFile : public AppointmentFile {
 public:
  [[nodiscard]] bool can_seek() const final { return regular_; }

  std::uint64_t seek_forward(std::uint64_t count) final {
    const std::uint64_t moved = std::min(count, size_ - std::min(position_, size_));
    position_ += moved;
    return moved;
  }

 protected:
  // size: the file's size when it is regular (seekable), else unused.
  PositionedFile(bool regular, std::uint64_t size, std::chrono::sys_seconds modified,
                 FileIdentity identity)
      : AppointmentFile(modified, identity), regular_(regular), size_(size) {}

  [[nodiscard]] bool regular() const { return regular_; }
  [[nodiscard]] std::uint64_t position() const { return position_; }
  void advance(std::uint64_t count) { position_ += count; }

 private:
  bool regular_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

}  // namespace doket
