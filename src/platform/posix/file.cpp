// The appointment file through POSIX file descriptors; a regular file is
// read with pread() at the position PositionedFile keeps.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/positioned_file.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/file_identity.h"

namespace doket {

namespace {

class PosixFile final : public PositionedFile {
 public:
  // status: the file's, as fstat() gives it. regular: read at a position
  // of its own; fifo: each read waits for a writer first.
  PosixFile(Descriptor fd, const struct stat& status, bool regular, bool fifo)
      : PositionedFile(regular, regular ? static_cast<std::uint64_t>(status.st_size) : 0,
                       std::chrono::sys_seconds{std::chrono::seconds{status.st_mtime}},
                       identity_of(status)),
        fd_(std::move(fd)),
        fifo_(fifo) {}

  std::size_t read(std::span<std::byte> buffer) override {
    // A failed read ends the data for good: what lies after it is not read.
    if (!read_error_.empty()) return 0;
    if (fifo_) wait_for_writer();
    for (;;) {
      const ssize_t got = regular() ? ::pread(fd_.get(), buffer.data(), buffer.size(),
                                              static_cast<off_t>(position()))
                                    : ::read(fd_.get(), buffer.data(), buffer.size());
      if (got >= 0) {
        advance(static_cast<std::uint64_t>(got));
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        read_error_ = std::strerror(errno);
        return 0;
      }
    }
  }

  [[nodiscard]] std::string read_error() const override { return read_error_; }

 private:
  // A FIFO that no writer has opened yet reads as ended; poll() waits until
  // one has written, or has come and gone.
  void wait_for_writer() const {
    pollfd wanted{.fd = fd_.get(), .events = POLLIN, .revents = 0};
    while (::poll(&wanted, 1, -1) < 0 && errno == EINTR) {
    }
  }

  Descriptor fd_;
  bool fifo_;
  std::string read_error_;
};

}  // namespace

Opened<AppointmentFile> open_appointment_file(const std::string& path) {
  // A FIFO opens at once without waiting for a writer, so that the path is
  // echoed first; its first read waits for the writer instead.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return Opened<AppointmentFile>::failed(std::strerror(errno));
  struct stat status {};
  // O_NONBLOCK means nothing to a regular file's reads; others wait again.
  const auto blocking = [&fd] {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    return flags != -1 && ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == 0;
  };
  if (::fstat(fd.get(), &status) != 0 || (!S_ISREG(status.st_mode) && !blocking())) {
    return Opened<AppointmentFile>::failed(std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) return Opened<AppointmentFile>::failed(std::strerror(EISDIR));
  // Anything else that opens (a pipe, a FIFO, a terminal, a device) is read
  // as a stream.
  return std::make_unique<PosixFile>(std::move(fd), status, S_ISREG(status.st_mode),
                                     S_ISFIFO(status.st_mode));
}

Opened<AppointmentFile> open_standard_input() {
  struct stat status {};
  if (::fstat(STDIN_FILENO, &status) != 0) {
    return Opened<AppointmentFile>::failed(std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) return Opened<AppointmentFile>::failed(std::strerror(EISDIR));
  // A copy of the descriptor, for the file to close; read as a stream, from
  // wherever the descriptor's offset stands.
  Descriptor fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (fd.get() < 0) return Opened<AppointmentFile>::failed(std::strerror(errno));
  return std::make_unique<PosixFile>(std::move(fd), status, false, false);
}

bool name_is_taken(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace doket
