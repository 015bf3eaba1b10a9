// The folder of a vdir export as each system opens it. Implemented once in
// posix/ and once in windows/.
#pragma once

#include <optional>
#include <string>

#include "output/vdir_folder.h"
#include "platform/opened.h"

namespace doket {

// A folder that could not be made, and the system's reason.
struct UnmadeFolder {
  std::string folder;
  std::string reason;
};

// Makes the folder and those of its parents that are missing, each private
// to the user who runs the program (mode 0700 on POSIX; on Windows what its
// parent passes on). Nothing when all of them are there or were made; a
// name that is there but no folder is left for open_vdir_folder to refuse.
std::optional<UnmadeFolder> make_folders(const std::string& path);

// The name of a file in folder as this system's own messages write it:
// joined with "/" on POSIX and with "\" on Windows, none added where the
// folder ends in a separator already.
std::string file_in_folder(const std::string& folder, const std::string& name);

// The folder of a vdir export, as it is. Not opened, with the system's
// reason, when it is missing or cannot be opened, or is no folder, or
// another run keeps it.
Opened<VdirFolder> open_vdir_folder(const std::string& path);

}  // namespace doket
