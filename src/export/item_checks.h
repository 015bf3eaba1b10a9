// What the export's readers of both sections check of an item, and how
// they name what they leave out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace doket {

// Texts are read whole, however long.
inline constexpr std::size_t whole_text = std::numeric_limits<std::size_t>::max();

inline bool is_time_of_day(std::int8_t hour, std::int8_t minute) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

inline std::string time_text(int hour, int minute) {
  return std::to_string(hour) + ":" + (minute >= 0 && minute < 10 ? "0" : "") +
         std::to_string(minute);
}

}  // namespace doket
