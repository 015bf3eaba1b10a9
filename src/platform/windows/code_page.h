// The code page in which a Windows console program's redirected output is
// read: cmd, PowerShell and `type` read a file or a pipe in the console's
// output code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace doket {

// The console's output code page, or the OEM code page when the program has
// no console.
UINT output_code_page();

// utf8 in code_page, converted glyph by glyph through its UTF-16 form, never
// byte by byte: what the code page lacks becomes "?" (no best-fit
// look-alikes, so that no glyph turns into a control byte or into a letter
// it is not). UTF-8 (65001) passes as it is.
std::string to_code_page(std::string_view utf8, UINT code_page);

}  // namespace doket
