// Paths of any length that Windows allows.
#pragma once

#include <optional>
#include <string>

namespace doket {

// The absolute form of path, for a path on a drive or a share in its "\\?\"
// form (so that no MAX_PATH limit applies to it: the path is already whole
// and normalized); a device path ("\\.\NUL") as Windows names it. nullopt
// when Windows cannot make it absolute.
std::optional<std::wstring> extended_path(const std::wstring& path);

// What comes after the last "\" of path (the whole path when there is none).
std::wstring last_component(const std::wstring& path);

}  // namespace doket
