// The appointments picked for today: collected by the scans, sorted by time
// of day, printed a screenful at a time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace doket {

// Appointment texts are cut to this many characters.
constexpr std::size_t max_text_length = 39;

// One appointment, held in place: a day can hold a million of them, and an
// allocation each would cost more than the entries.
struct DayEntry {
  std::int8_t hour = 0;    // 0 to 23 in a sound file
  std::int8_t minute = 0;  // 0 to 59 in a sound file
  std::uint8_t text_length = 0;
  std::array<char, max_text_length> text_bytes{};

  // At most max_text_length characters, as read.
  [[nodiscard]] std::string_view text() const { return {text_bytes.data(), text_length}; }
};
static_assert(sizeof(DayEntry) == 3 + max_text_length, "a day entry holds no padding");

class DayList {
 public:
  // What one day's list holds at most: 2^20 entries, 42 MiB. A file can
  // name any number for today (each record for today up to 32767), and
  // doket's memory must stay bounded whatever the file.
  static constexpr std::size_t max_entries = std::size_t{1} << 20;

  // Appends an entry, its text cut to max_text_length characters; offset is
  // where the entry starts in its file. When the list already holds
  // max_entries, keeps nothing, marks the list as overflowed and returns
  // false.
  bool add_entry(std::int8_t hour, std::int8_t minute, std::string_view text,
                 std::uint64_t offset = 0);

  // In the order appended, or by time once sorted.
  [[nodiscard]] std::span<const DayEntry> entries() const { return entries_; }

  // Whether an entry was refused because the list was full.
  [[nodiscard]] bool overflowed() const { return overflowed_; }
  // Where the first entry refused starts in its file: where the list
  // filled. 0 while none is refused.
  [[nodiscard]] std::uint64_t filled_at() const { return filled_at_; }

  friend void sort_day_list(DayList& list);

 private:
  std::vector<DayEntry> entries_;
  bool overflowed_ = false;
  std::uint64_t filled_at_ = 0;
};

// A day whose appointments pass max_entries, in doket and in doket-export
// alike. No fault of the file (a sound file may hold that many), but it
// leaves the day's listing as incomplete as damage does: it is said on
// standard error and ends the run with the status of a damaged file.
struct DayListFull {
  std::chrono::sys_days day;
  std::uint64_t offset = 0;  // where the first entry left out starts

  // "more than 1048576 appointments on 2026-12-22; only the first 1048576
  // are kept"
  [[nodiscard]] std::string message() const;
};

// Ascending by hour, then minute, both signed; entries at the same time keep
// the order in which they were appended.
void sort_day_list(DayList& list);

// The entry's time as doket lists it, in 12-hour form: "09:30", "02:15p"
// (hours 13 and above less 12, and a "p"), and what a damaged file holds as
// it is (an hour of -3 as "-3:07").
std::string entry_time(const DayEntry& entry);

// One line per entry in 12-hour form ("09:30\tText\n", "02:15p\tText\n"),
// without paging.
void print_day_entries(const DayList& list, Console& console);

// Prints "\n", then one line per entry in 12-hour form. Before the 15th,
// 30th, ... entry it prints a prompt, waits for a key and, when one was
// read, clears the screen; then four line feeds.
void print_day_list(const DayList& list, Console& console);

}  // namespace doket
