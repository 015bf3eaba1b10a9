// The appointments picked for today: collected by the scans, sorted by time
// of day, printed a screenful at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace doket {

// Appointment texts are cut to this many characters.
constexpr std::size_t max_text_length = 39;

struct DayEntry {
  std::int8_t hour = 0;    // 0 to 23 in a sound file
  std::int8_t minute = 0;  // 0 to 59 in a sound file
  std::string text;        // at most max_text_length characters, as read
};

struct DayList {
  // In the order appended; the list grows as needed.
  std::vector<DayEntry> entries;

  void add_entry(std::int8_t hour, std::int8_t minute, std::string_view text);
};

// Ascending by hour, then minute, both signed; entries at the same time keep
// the order in which they were appended.
void sort_day_list(DayList& list);

// Prints "\n", then one line per entry in 12-hour form. Before the 15th,
// 30th, ... entry it prints a prompt, waits for a key and, when one was
// read, clears the screen; then four line feeds.
void print_day_list(const DayList& list, Console& console);

}  // namespace doket
