// Which file a Windows file is: its volume and file index.
#pragma once

#include <windows.h>

#include "platform/file.h"

namespace doket {

// The identity of the file open as handle. Only a disk file has one:
// anything else (a pipe, a console, a device) is the same as nothing.
FileIdentity identity_of(HANDLE handle);

}  // namespace doket
