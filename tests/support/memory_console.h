// A console that keeps what is written, for tests and the fuzzer. Screen
// clearing and key reads show in the output as markers.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace doket::testing {

inline constexpr std::string_view clear_marker = "<clear>";
inline constexpr std::string_view key_marker = "<key>";

class MemoryConsole final : public Console {
 public:
  explicit MemoryConsole(TextRendering rendering = TextRendering::bytes)
      : rendering_(rendering) {}

  void write(std::string_view text) override { output_ += text; }
  void clear_screen() override { output_ += clear_marker; }
  void wait_for_key() override { output_ += key_marker; }
  void flush() override {}
  TextRendering file_text_rendering() override { return rendering_; }

  [[nodiscard]] const std::string& output() const { return output_; }

 private:
  TextRendering rendering_;
  std::string output_;
};

}  // namespace doket::testing
