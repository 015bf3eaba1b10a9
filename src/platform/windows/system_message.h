// The system's own wording of a Windows error code.
#pragma once

#include <windows.h>

#include <string>

namespace doket {

// FormatMessage's text for error, without its trailing line end.
std::string system_message(DWORD error);

}  // namespace doket
