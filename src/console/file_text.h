// The PC's code page 437, in which appointment files hold their texts.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace doket {

// Renders a text from the file so that no byte of it can drive a terminal.
// Tab passes as it is. In UTF-8, control bytes (01h to 1Fh, 7Fh) become the
// glyphs the PC's screen shows for them (01h "☺" ... 7Fh "⌂") and bytes 80h
// to FFh their code page 437 characters. When rendering bytes, control bytes
// and bytes 80h to 9Fh (C1 controls in the ISO 8859 sets) become "?"; bytes
// A0h to FFh pass as they are.
std::string render_file_text(std::string_view file_text, TextRendering rendering);

// Writes a text from the file through the console, rendered as the console
// asks.
void write_file_text(Console& console, std::string_view file_text);

}  // namespace doket
