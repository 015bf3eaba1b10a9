// The appointment file through POSIX file descriptors; a regular file is
// read with pread() at the position PositionedFile keeps.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/positioned_file.h"

namespace doket {

namespace {

class PosixFile final : public PositionedFile {
 public:
  PosixFile(int fd, bool regular, std::uint64_t size) : PositionedFile(regular, size), fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::size_t read(std::span<std::byte> buffer) override {
    for (;;) {
      const ssize_t got =
          regular() ? ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(position()))
                    : ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) {
        advance(static_cast<std::uint64_t>(got));
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) return 0;
    }
  }

 private:
  int fd_;
};

}  // namespace

OpenedFile open_appointment_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {nullptr, std::strerror(errno)};
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return {nullptr, std::strerror(error)};
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    return {nullptr, std::strerror(EISDIR)};
  }
  // Anything else that opens (a pipe, a FIFO, a terminal, a device) is read
  // as a stream.
  const bool regular = S_ISREG(status.st_mode);
  return {std::make_unique<PosixFile>(fd, regular,
                                      regular ? static_cast<std::uint64_t>(status.st_size) : 0),
          {},
          std::chrono::sys_seconds{std::chrono::seconds{status.st_mtime}}};
}

OpenedFile open_standard_input() {
  struct stat status {};
  if (::fstat(STDIN_FILENO, &status) != 0) return {nullptr, std::strerror(errno)};
  if (S_ISDIR(status.st_mode)) return {nullptr, std::strerror(EISDIR)};
  // A copy of the descriptor, for the file to close; read as a stream, from
  // wherever the descriptor's offset stands.
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return {nullptr, std::strerror(errno)};
  return {std::make_unique<PosixFile>(fd, false, 0), {},
          std::chrono::sys_seconds{std::chrono::seconds{status.st_mtime}}};
}

}  // namespace doket
