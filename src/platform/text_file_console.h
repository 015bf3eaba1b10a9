// An agenda written to a file (--output) rather than to the console: the
// text as it is rendered for the system's readers, with the system's line
// ends. Nothing to clear, no key to wait for.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "output/export_output.h"

namespace doket {

enum class LineEnds { lf, crlf };

// text with each line feed as CR LF, as Windows text files end their lines.
std::string with_crlf(std::string_view text);

class TextFileConsole final : public Console {
 public:
  TextFileConsole(ExportOutput& output, TextRendering rendering, LineEnds line_ends)
      : output_(output), rendering_(rendering), line_ends_(line_ends) {}
  void write(std::string_view text) override {
    if (line_ends_ == LineEnds::crlf) {
      output_.write(with_crlf(text));
    } else {
      output_.write(text);
    }
  }
  void clear_screen() override {}
  bool wait_for_key() override { return false; }
  void flush() override {}
  TextRendering file_text_rendering() override { return rendering_; }

 private:
  ExportOutput& output_;
  TextRendering rendering_;
  LineEnds line_ends_;
};

}  // namespace doket
