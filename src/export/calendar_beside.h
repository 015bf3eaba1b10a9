// Where a calendar goes when doket-export is given an appointment file and
// nowhere to write, as when a file is dropped on it in Explorer: beside the
// file.
#pragma once

#include <string>
#include <string_view>

namespace doket {

// The file's path with ".ics" in place of its extension ("C:\Data\life.app"
// gives "C:\Data\life.ics"); copy 2 and later name "life (2).ics" and so on,
// as Explorer names copies. A name that is all extension (".app") keeps it.
// Both "/" and "\" end a folder, as in the paths Windows takes.
std::string calendar_beside(std::string_view file, unsigned copy);

}  // namespace doket
