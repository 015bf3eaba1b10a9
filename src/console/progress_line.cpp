#include "console/progress_line.h"

#include <utility>

namespace doket {

namespace {

constexpr auto first_shown_after = std::chrono::seconds(1);
constexpr auto shown_every = std::chrono::milliseconds(100);
// How many updates go by between two looks at the clock.
constexpr std::size_t updates_per_look = 64;

}  // namespace

ProgressLine::ProgressLine(bool shown, std::string what, Clock clock, Show show)
    : shown_(shown), what_(std::move(what)), clock_(std::move(clock)), show_(std::move(show)) {
  if (shown_) next_ = clock_() + first_shown_after;
}

ProgressLine::~ProgressLine() {
  try {
    clear();
  } catch (...) {
    // Left on the terminal: nothing is lost but its looks.
  }
}

void ProgressLine::update(std::size_t done) {
  if (!shown_ || ++calls_ % updates_per_look != 0) return;
  const auto now = clock_();
  if (now < next_) return;
  next_ = now + shown_every;
  std::string line(1, '\r');
  line += grouped_digits(done);
  line.push_back(' ');
  line += what_;
  const std::size_t length = line.size() - 1;
  // Spaces over what a longer line before left.
  if (length < showing_) line.append(showing_ - length, ' ');
  show_(line);
  showing_ = length;
}

void ProgressLine::clear() {
  if (showing_ == 0) return;
  std::string spaces(showing_ + 2, ' ');
  spaces.front() = '\r';
  spaces.back() = '\r';
  show_(spaces);
  showing_ = 0;
}

std::string grouped_digits(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace doket
