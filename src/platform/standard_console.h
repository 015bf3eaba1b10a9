// The console on standard output and standard input.
#pragma once

#include <memory>

#include "platform/console.h"

namespace doket {

// Clears the screen only when standard output is one; renders the file's
// texts as the user's locale (or the Windows console) can show them.
std::unique_ptr<Console> open_standard_console();

}  // namespace doket
