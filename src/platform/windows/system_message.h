// The system's own wording of a Windows error code.
#pragma once

#include <windows.h>

#include <string>

namespace doket {

// FormatMessage's text for error, in UTF-8, without its trailing line end
// and full stop.
std::string system_message(DWORD error);

}  // namespace doket
