// The screen shown when doket is run without a file.
#pragma once

#include "console/console.h"

namespace doket {

void print_usage_screen(Console& console);

}  // namespace doket
