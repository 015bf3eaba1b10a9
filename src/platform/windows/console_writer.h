// UTF-8 text onto a Windows console, as UTF-16 through the console API: the
// console shows every character whatever its code page, where bytes would be
// read in the console's output code page (an é of UTF-8 shown as "├⌐").
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace doket {

class ConsoleWriter {
 public:
  explicit ConsoleWriter(HANDLE console) : console_(console) {}

  // Writes utf8. A character cut by the end of one call is held until the
  // next call brings the rest of it, so text may come in chunks of any
  // size. Returns false, with GetLastError() set, when the console refuses.
  bool write(std::string_view utf8);

 private:
  HANDLE console_;
  std::string held_;  // the start of a character whose rest is still to come
};

// Whether handle is a console's screen (GetConsoleMode answers for it).
bool is_console(HANDLE handle);

}  // namespace doket
