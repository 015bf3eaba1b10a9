#include <langinfo.h>

#include <clocale>
#include <string_view>

#include "platform/platform.h"

namespace doket {

namespace {

class TextFileConsole final : public Console {
 public:
  TextFileConsole(ExportOutput& output, TextRendering rendering)
      : output_(output), rendering_(rendering) {}
  void write(std::string_view text) override { output_.write(text); }
  void clear_screen() override {}
  bool wait_for_key() override { return false; }
  void flush() override {}
  TextRendering file_text_rendering() override { return rendering_; }

 private:
  ExportOutput& output_;
  TextRendering rendering_;
};

}  // namespace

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
  return std::make_unique<TextFileConsole>(output, locale_text_rendering());
}

}  // namespace doket
