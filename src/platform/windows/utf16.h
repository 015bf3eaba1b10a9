// Conversions between UTF-8, which doket uses inside, and the UTF-16 of the
// Windows API.
#pragma once

#include <string>
#include <string_view>

namespace doket {

std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

}  // namespace doket
