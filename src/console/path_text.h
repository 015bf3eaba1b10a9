// The path as doket echoes it: the bytes typed, made safe for a terminal.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace doket {

// Renders a path, as typed, so that no byte of it can drive a terminal; the
// file itself is opened with the path unchanged. Each byte 00h to 1Fh (tab
// included) and 7Fh becomes "?". With utf8_glyphs, each byte that is not
// part of a well-formed UTF-8 sequence (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF) becomes "?", and so does each code
// point U+0080 to U+009F, each bidirectional control (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069), the line and paragraph
// separators (U+2028, U+2029), the zero-width space (U+200B) and the
// byte-order mark (U+FEFF), one "?" for its bytes; other sequences pass as
// they are. With bytes, each byte 80h to 9Fh becomes "?" and the rest pass.
std::string render_path(std::string_view path, TextRendering rendering);

}  // namespace doket
