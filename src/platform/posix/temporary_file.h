// A temporary file on POSIX, made beside the file it is to become.
#pragma once

#include <string>

#include "platform/posix/descriptor.h"

namespace doket {

// Makes a new file at `prefix` and a fresh temporary_name(), relative to
// the folder open as `folder` (AT_FDCWD: to the working folder), private
// to the user (mode 0600) and open for writing; its path, as made, goes to
// `name`. Nothing already there is opened. Throws OutputError.
Descriptor create_temporary(int folder, const std::string& prefix, std::string& name);

}  // namespace doket
