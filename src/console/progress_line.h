// One line on a terminal that says how far a long run has come, rewritten
// in place: nothing in the first second (a short run shows none), then at
// most ten times a second, and cleared when the run ends or has something
// else to say.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace doket {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Where the line goes, as it is: "\r" and the line, or what clears it.
  using Show = std::function<void(std::string_view)>;

  // shown: whether there is a line at all (standard error is a terminal,
  // and no --quiet). `what` follows the count: "events written".
  ProgressLine(bool shown, std::string what, Clock clock, Show show);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` so far; cheap, the clock looked at only every few calls.
  void update(std::size_t done);

  // Takes the line away, when it shows, so that the next line of text
  // starts where it began.
  void clear();

 private:
  bool shown_;
  std::string what_;
  Clock clock_;
  Show show_;
  std::chrono::steady_clock::time_point next_;  // when the line may show next
  std::size_t calls_ = 0;
  std::size_t showing_ = 0;  // the octets of the line on the terminal, 0 when none
};

// n with a comma between each three digits: "12,345".
std::string grouped_digits(std::size_t n);

}  // namespace doket
