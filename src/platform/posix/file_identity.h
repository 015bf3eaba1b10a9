// Which file a POSIX file is: its device and inode.
#pragma once

#include <sys/stat.h>

#include "platform/file.h"

namespace doket {

// The identity of the file that `status` describes.
FileIdentity identity_of(const struct stat& status);

}  // namespace doket
