// Descriptors 0 to 2 on POSIX: a program started with one of them closed
// would otherwise open its files there, and a diagnostic meant for standard
// error would land inside its output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace doket {

bool open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;
  }
  return true;
}

}  // namespace doket
