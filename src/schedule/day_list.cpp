#include "schedule/day_list.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "console/file_text.h"
#include "schedule/today.h"

namespace doket {

namespace {

// The first screen carries the path, the date and the notes besides the 14
// entries before the first pause; every later screen holds 15 entries.
constexpr std::size_t entries_per_page = 15;

// What the list reserves on its first entry: little, since an agenda holds
// a list for each of many days.
constexpr std::size_t first_reservation = 4;

void print_entry(const DayEntry& entry, Console& console) {
  console.write(entry_time(entry) + "\t");
  write_file_text(console, entry.text());
  console.write("\n");
}

}  // namespace

// Hours 13 and above print as hour - 12 with a "p" after the minutes.
std::string entry_time(const DayEntry& entry) {
  const bool afternoon = entry.hour > 12;
  const int hour = afternoon ? entry.hour - 12 : entry.hour;
  std::array<char, 32> time{};
  std::snprintf(time.data(), time.size(), afternoon ? "%02d:%02dp" : "%02d:%02d", hour,
                entry.minute);
  return time.data();
}

bool DayList::add_entry(std::int8_t hour, std::int8_t minute, std::string_view text,
                        std::uint64_t offset) {
  if (entries_.size() == max_entries) {
    if (!overflowed_) filled_at_ = offset;
    overflowed_ = true;
    return false;
  }
  if (entries_.size() == entries_.capacity()) {
    // Growing fourfold from a small start reaches max_entries exactly; the
    // last step holds the old quarter and the new whole at once, 53 MiB,
    // where doubling would hold 63 MiB.
    entries_.reserve(std::min(max_entries, std::max(first_reservation, entries_.capacity() * 4)));
  }
  DayEntry& entry = entries_.emplace_back();
  entry.hour = hour;
  entry.minute = minute;
  const std::string_view kept = text.substr(0, max_text_length);
  entry.text_length = static_cast<std::uint8_t>(kept.size());
  std::copy(kept.begin(), kept.end(), entry.text_bytes.begin());
  return true;
}

std::string DayListFull::message() const {
  const std::string bound = std::to_string(DayList::max_entries);
  return "more than " + bound + " appointments on " + iso_date(day) + "; only the first " + bound +
         " are kept";
}

void sort_day_list(DayList& list) {
  std::vector<DayEntry>& entries = list.entries_;
  // Sorts 8-byte keys in place of the 42-byte entries: std::stable_sort
  // would take a buffer as large as the list. Each key is the time, made to
  // sort unsigned, above the entry's position, so keys are unique and
  // std::sort keeps the order appended for equal times.
  std::vector<std::uint64_t> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto hour = static_cast<std::uint8_t>(entries[i].hour ^ 0x80);
    const auto minute = static_cast<std::uint8_t>(entries[i].minute ^ 0x80);
    keys[i] = std::uint64_t{hour} << 40 | std::uint64_t{minute} << 32 | i;
  }
  std::sort(keys.begin(), keys.end());

  // Moves each entry to its place along the cycles of the permutation: the
  // entry at `to` comes from `from(to)`. A key whose entry is in place is
  // marked, so that each cycle is followed once.
  constexpr std::uint64_t placed = ~std::uint64_t{0};
  const auto from = [&](std::size_t to) { return static_cast<std::size_t>(keys[to] & 0xFFFFFFFF); };
  for (std::size_t start = 0; start < entries.size(); ++start) {
    if (keys[start] == placed) continue;
    const DayEntry held = entries[start];
    std::size_t to = start;
    for (;;) {
      const std::size_t source = from(to);
      keys[to] = placed;
      if (source == start) {
        entries[to] = held;
        break;
      }
      entries[to] = entries[source];
      to = source;
    }
  }
}

void print_day_entries(const DayList& list, Console& console) {
  for (const DayEntry& entry : list.entries()) print_entry(entry, console);
}

void print_day_list(const DayList& list, Console& console) {
  console.write("\n");
  const std::span<const DayEntry> entries = list.entries();
  for (std::size_t position = 1; position <= entries.size(); ++position) {
    if (position % entries_per_page == 0) {
      // The prompt and the blank lines are written whoever reads, so that
      // redirected output keeps the listing's bytes; the screen is cleared
      // only for someone who pressed a key.
      console.write("\n More Appointments Press Return to Continue");
      if (console.wait_for_key()) console.clear_screen();
      console.write("\n\n\n\n");
    }
    print_entry(entries[position - 1], console);
  }
}

}  // namespace doket
