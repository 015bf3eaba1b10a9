// The appointment file through POSIX file descriptors; a regular file is
// read with pread() at the position PositionedFile keeps.
#include "platform/appointment_file_opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/positioned_file.h"

namespace doket {

namespace {

class PosixFile final : public PositionedFile {
 public:
  PosixFile(int fd, bool regular, std::uint64_t size) : PositionedFile(regular, size), fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Returns 0 at the end of the data and on failure alike; once failed, it reads no more.
  std::size_t read(std::span<std::byte> buffer) override {
    if (failed()) return 0;
    for (;;) {
      // pread() takes its offset from position(), so a seek needs no system call: after
      // seek_forward(4096) from the start of a larger file, the next read begins at byte 4096.
      const ssize_t got =
          regular() ? ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(position()))
                    : ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) {
        advance(static_cast<std::uint64_t>(got));
        return static_cast<std::size_t>(got);
      }
      // An interrupted call moved no bytes and position() still stands, so the same read is tried
      // again.
      if (errno != EINTR) {
        mark_failed();
        return 0;
      }
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ByteSource> open_appointment_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  // No PosixFile owns fd yet, so it is closed by hand here.
  if (::fstat(fd, &status) != 0) {
    ::close(fd);
    return nullptr;
  }
  // With size 0, seek_forward() on a pipe moves nothing.
  const bool regular = S_ISREG(status.st_mode);
  return std::make_unique<PosixFile>(fd, regular,
                                     regular ? static_cast<std::uint64_t>(status.st_size) : 0);
}

}  // namespace doket
