// The PC's code page 437, in which appointment files hold their texts.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace doket {

// Renders a text from the file so that no byte of it can drive a terminal.
// Tab passes as it is. Control bytes (01h to 1Fh, 7Fh) become the glyphs the
// PC's screen shows for them (01h "☺" ... 7Fh "⌂") in UTF-8, or "?" when
// rendering bytes; bytes 80h to FFh become their characters in UTF-8, or
// pass as they are.
std::string render_file_text(std::string_view file_text, TextRendering rendering);

// Writes a text from the file through the console, rendered as the console
// asks.
void write_file_text(Console& console, std::string_view file_text);

}  // namespace doket
