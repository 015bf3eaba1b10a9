// How text reaches a Windows reader: the file's texts are rendered as UTF-8
// glyphs, which the standard streams convert for their reader (UTF-16 on a
// console, the output code page when redirected); an agenda file is UTF-8,
// as editors read it, with CR LF line ends.
#include "platform/console.h"
#include "platform/text_file_console.h"

namespace doket {

// Messages are converted for their reader by write_diagnostic.
TextRendering locale_text_rendering() { return TextRendering::utf8_glyphs; }

std::unique_ptr<Console> open_text_console(ExportOutput& output) {
  return std::make_unique<TextFileConsole>(output, TextRendering::utf8_glyphs, LineEnds::crlf);
}

}  // namespace doket
