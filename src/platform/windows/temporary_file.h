// A temporary file on Windows, made beside the file it is to become.
#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/handle.h"

namespace doket {

// Makes a new file at `folder` (which ends in "\") and a fresh
// temporary_name(), opened with `access` and shared with no other program
// while it is written; its path goes to `path`. Nothing already there is
// opened (CREATE_NEW). Invalid, with GetLastError() set and `path` empty,
// when it cannot be made.
Handle create_temporary(const std::wstring& folder, DWORD access, std::wstring& path);

}  // namespace doket
