#include "schedule/day_list.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "console/file_text.h"

namespace doket {

namespace {

// The first screen carries the path, the date and the notes besides the 14
// entries before the first pause; every later screen holds 15 entries.
constexpr std::size_t entries_per_page = 15;

// Hours 13 and above print as hour - 12 with a "p" after the minutes.
void print_entry(const DayEntry& entry, Console& console) {
  const bool afternoon = entry.hour > 12;
  const int hour = afternoon ? entry.hour - 12 : entry.hour;
  std::array<char, 32> time{};
  std::snprintf(time.data(), time.size(), afternoon ? "%02d:%02dp\t" : "%02d:%02d\t", hour,
                entry.minute);
  console.write(time.data());
  write_file_text(console, entry.text);
  console.write("\n");
}

}  // namespace

void DayList::add_entry(std::int8_t hour, std::int8_t minute, std::string_view text) {
  entries.push_back(DayEntry{hour, minute, std::string(text.substr(0, max_text_length))});
}

void sort_day_list(DayList& list) {
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const DayEntry& a, const DayEntry& b) {
                     return a.hour != b.hour ? a.hour < b.hour : a.minute < b.minute;
                   });
}

void print_day_list(const DayList& list, Console& console) {
  console.write("\n");
  for (std::size_t position = 1; position <= list.entries.size(); ++position) {
    if (position % entries_per_page == 0) {
      // The prompt and the blank lines are written whoever reads, so that
      // redirected output keeps the listing's bytes; the screen is cleared
      // only for someone who pressed a key.
      console.write("\n More Appointments Press Return to Continue");
      if (console.wait_for_key()) console.clear_screen();
      console.write("\n\n\n\n");
    }
    print_entry(list.entries[position - 1], console);
  }
}

}  // namespace doket
