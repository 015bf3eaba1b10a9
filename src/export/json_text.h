// Strings as JSON (RFC 8259) writes them.
#pragma once

#include <string>
#include <string_view>

namespace doket {

// Appends `utf8` to `out` as a JSON string, in its quotation marks: '"' and
// '\' escaped with a backslash, tab, line feed, carriage return, backspace
// and form feed as \t, \n, \r, \b and \f, the other control characters
// (00h to 1Fh, and 7Fh, which no terminal should be sent) as \u00XX; every
// other byte as it is. `utf8` is to be well-formed UTF-8: the bytes are not
// checked.
void append_json_string(std::string& out, std::string_view utf8);

}  // namespace doket
