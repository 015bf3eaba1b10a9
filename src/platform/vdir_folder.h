// The folder of a vdir export as each system opens it. Implemented once in
// posix/ and once in windows/.
#pragma once

#include <string>

#include "output/vdir_folder.h"
#include "platform/opened.h"

namespace doket {

// The folder of a vdir export, made (alone, not its parents) when it is
// missing. Not opened, with the system's reason, when it cannot be made or
// opened, or is no folder, or another run keeps it.
Opened<VdirFolder> open_vdir_folder(const std::string& path);

}  // namespace doket
