// The folder of a vdir export as each system opens it. Implemented once in
// posix/ and once in windows/.
#pragma once

#include <memory>
#include <string>

#include "output/vdir_folder.h"

namespace doket {

// The folder of a vdir export, made (alone, not its parents) when it is
// missing. Returns null, with the system's reason in `error`, when it cannot
// be made or opened, or is no folder.
std::unique_ptr<VdirFolder> open_vdir_folder(const std::string& path, std::string& error);

}  // namespace doket
