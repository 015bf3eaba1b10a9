// The appointment file through POSIX file descriptors. A regular file is
// read with pread() at a position of our own, so that skipping through it
// costs no system call; anything else (a pipe) is read in turn.
#include "platform/appointment_file_opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace doket {

namespace {

class PosixFile final : public ByteSource {
 public:
  PosixFile(int fd, bool regular, std::uint64_t size) : fd_(fd), regular_(regular), size_(size) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::size_t read(std::span<std::byte> buffer) override {
    if (failed_) return 0;
    for (;;) {
      const ssize_t got =
          regular_ ? ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(position_))
                   : ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) {
        position_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        failed_ = true;
        return 0;
      }
    }
  }

  [[nodiscard]] bool can_seek() const override { return regular_; }

  std::uint64_t seek_forward(std::uint64_t count) override {
    const std::uint64_t moved = std::min(count, size_ - std::min(position_, size_));
    position_ += moved;
    return moved;
  }

  [[nodiscard]] bool failed() const override { return failed_; }

 private:
  int fd_;
  bool regular_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> open_appointment_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    ::close(fd);
    return nullptr;
  }
  const bool regular = S_ISREG(status.st_mode);
  return std::make_unique<PosixFile>(fd, regular,
                                     regular ? static_cast<std::uint64_t>(status.st_size) : 0);
}

}  // namespace doket
