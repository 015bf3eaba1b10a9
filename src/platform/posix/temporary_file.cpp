/*
 * Claims a temporary's name by creating the file: O_EXCL refuses a name already taken, and another
 * is tried, up to 100 in all.
 */
#include "platform/posix/temporary_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "console/output_error.h"
#include "platform/temporary_name.h"

namespace doket {

Descriptor create_temporary(int folder, const std::string& prefix, std::string& name) {
  constexpr int attempts = 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    name = prefix.empty() ? temporary_name() : prefix + temporary_name();
    const int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return Descriptor(fd);
    // Only a taken name is worth another try; a full disk, say, is thrown at once.
    if (errno != EEXIST) throw OutputError(std::strerror(errno));
  }
  throw OutputError(std::strerror(EEXIST));
}

}  // namespace doket
