/*
 * Builds a file's identity from a stat result the caller already has, making no system call.
 */
#include "platform/posix/file_identity.h"

#include <cstdint>

namespace doket {

FileIdentity identity_of(const struct stat& status) {
  return {.volume = static_cast<std::uint64_t>(status.st_dev),
          .index = static_cast<std::uint64_t>(status.st_ino),
          .known = true};
}

}  // namespace doket
