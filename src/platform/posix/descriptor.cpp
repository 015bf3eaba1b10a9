/*
 * Loops over write() until no bytes are left or an error throws.
 */
#include "platform/posix/descriptor.h"

#include <cerrno>
#include <cstring>

#include "console/output_error.h"

namespace doket {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw OutputError(std::strerror(errno));
    }
    // A short write, say 3 of 10 bytes, leaves 7 for the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

}  // namespace doket
