// Where doket's output goes: the terminal (or whatever standard output is),
// or memory in tests.
#pragma once

#include <string_view>

namespace doket {

// How texts from the appointment file (code page 437) reach the output.
enum class TextRendering {
  // Control bytes as their code page 437 glyphs, bytes 80h to FFh as their
  // code page 437 characters, all in UTF-8.
  utf8_glyphs,
  // Bytes as they are, except control bytes (01h to 1Fh but tab, 7Fh) and
  // bytes 80h to 9Fh (C1 controls), which become "?".
  bytes,
};

class Console {
 public:
  virtual ~Console() = default;

  // Writes the program's own text (ASCII, or the path as render_path gives
  // it) in order with everything else. Throws OutputError when the output cannot be written.
  virtual void write(std::string_view text) = 0;

  // Blanks the screen and puts the cursor at the top-left corner, after
  // everything written so far has reached it. Does nothing when the output
  // is not a screen.
  virtual void clear_screen() = 0;

  // When the output is a terminal: makes sure everything written is shown,
  // then takes one character from standard input and discards it. Returns
  // whether a character was read: false at the end of input, and at once,
  // without reading, when the output is not a terminal (no one is there to
  // read the screen).
  virtual bool wait_for_key() = 0;

  // Makes sure everything written has reached the output. Throws
  // OutputError when it cannot be written.
  virtual void flush() = 0;

  // How texts from the file are to be rendered for this output.
  [[nodiscard]] virtual TextRendering file_text_rendering() = 0;
};

}  // namespace doket
