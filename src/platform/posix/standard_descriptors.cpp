// Descriptors 0 to 2 on POSIX: a program started with one of them closed
// would otherwise open its files there, and a diagnostic meant for standard
// error would land inside its output. A closed standard output is held by
// the null device and remembered: what went to it is reported lost.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/output_error.h"
#include "platform/process.h"

namespace doket {

namespace {

// Set once, by open_standard_descriptors(), before anything is written.
bool output_was_closed = false;

}  // namespace

bool open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_was_closed = true;
    // open() takes the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;
  }
  return true;
}

bool standard_output_was_closed() { return output_was_closed; }

void check_standard_output_open() {
  if (output_was_closed) throw OutputError(std::strerror(EBADF));
}

}  // namespace doket
