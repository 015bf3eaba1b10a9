// What the export checks of an item, and how it names what it leaves out.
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

// Why an entry at that time is left out of a calendar.
inline std::string at_no_time(int hour, int minute) {
  return "is at " + time_text(hour, minute) + ", which is no time of day";
}

}  // namespace doket
