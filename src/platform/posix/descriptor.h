// A POSIX file descriptor that closes itself, and the one loop that writes
// all of a buffer to a descriptor.
#pragma once

#include <unistd.h>

#include <string_view>
#include <utility>

namespace doket {

class Descriptor {
 public:
  // Owns fd; a negative fd owns nothing.
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  // Closes it, returning what close() returns.
  int close() {
    const int closed = ::close(fd_);
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

// Writes all of bytes to fd, going on after an interrupted write. Throws
// OutputError with the system's reason.
void write_all(int fd, std::string_view bytes);

}  // namespace doket
