// A console that keeps what is written, for tests and the fuzzer. Screen
// clearing and key reads show in the output as markers.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "console/console.h"

namespace doket::testing {

inline constexpr std::string_view clear_marker = "<clear>";
inline constexpr std::string_view key_marker = "<key>";
// A key was waited for, but standard input had come to its end.
inline constexpr std::string_view no_key_marker = "<no key>";

inline constexpr std::size_t endless_keys = std::numeric_limits<std::size_t>::max();

class MemoryConsole final : public Console {
 public:
  // keys: how many keys standard input holds before its end.
  explicit MemoryConsole(TextRendering rendering = TextRendering::bytes,
                         std::size_t keys = endless_keys)
      : rendering_(rendering), keys_(keys) {}

  void write(std::string_view text) override { output_ += text; }
  void clear_screen() override { output_ += clear_marker; }
  bool wait_for_key() override {
    if (keys_ == 0) {
      output_ += no_key_marker;
      return false;
    }
    if (keys_ != endless_keys) --keys_;
    output_ += key_marker;
    return true;
  }
  void flush() override {}
  TextRendering file_text_rendering() override { return rendering_; }

  [[nodiscard]] const std::string& output() const { return output_; }

 private:
  TextRendering rendering_;
  std::size_t keys_;
  std::string output_;
};

}  // namespace doket::testing
