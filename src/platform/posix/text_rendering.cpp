// How text reaches a POSIX reader: as the locale's character set shows it
// (UTF-8 glyphs, or the file's bytes), lines ending in a line feed.
#include <langinfo.h>

#include <clocale>
#include <string_view>

#include "platform/console.h"
#include "platform/text_file_console.h"

namespace doket {

TextRendering locale_text_rendering() {
  // The user's character set is all that is needed of the locale, and
  // LC_CTYPE alone decides it; loading every category would cost more than
  // the rest of a run. The locale cannot change during a run: it is read
  // once, on the first call.
  static const TextRendering rendering = [] {
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::string_view(::nl_langinfo(CODESET)) == "UTF-8";
    return utf8 ? TextRendering::utf8_glyphs : TextRendering::bytes;
  }();
  return rendering;
}

std::unique_ptr<Console> open_text_console(ExportOutput& output) {
  return std::make_unique<TextFileConsole>(output, locale_text_rendering(), LineEnds::lf);
}

}  // namespace doket
