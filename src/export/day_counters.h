// A count for every day an appointment file can name, in memory bounded
// however long the file.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace doket {

// A counter for every day a file can name, in blocks of a year made when
// the file first names the year, so that memory is bounded (256 blocks of
// 732 bytes) however long the file: counts from 65535 on, which a day
// reaches only in a crowded file, are kept apart.
template <class Count>
class DayCounters {
 public:
  // The counter of a day of the file's years (date and day are the same
  // day), found once for all the counts of a record.
  struct Slot {
    std::chrono::sys_days day;
    std::uint16_t* small = nullptr;
  };
  Slot slot(std::chrono::year_month_day date, std::chrono::sys_days day) {
    const auto y = static_cast<std::size_t>(static_cast<int>(date.year()) - 1900);
    const auto d =
        static_cast<std::size_t>((day - std::chrono::sys_days{date.year() / 1 / 1}).count());
    std::unique_ptr<Year>& counts = years_.at(y);
    if (!counts) counts = std::make_unique<Year>();
    return {day, &counts->at(d)};
  }

  // Adds one to the counter; returns its new value.
  Count increment(Slot slot) {
    if (*slot.small < large_) return ++*slot.small;
    return ++large_counts_.try_emplace(slot.day, Count{large_}).first->second;
  }

  // Calls each(day, count) for every day counted above zero, in order.
  template <class Each>
  void for_each(const Each& each) const {
    for (std::size_t y = 0; y < years_.size(); ++y) {
      if (!years_[y]) continue;
      const std::chrono::sys_days first{std::chrono::year{1900 + static_cast<int>(y)} / 1 / 1};
      for (std::size_t d = 0; d < years_[y]->size(); ++d) {
        const std::uint16_t small = (*years_[y])[d];
        if (small == 0) continue;
        const std::chrono::sys_days day = first + std::chrono::days{static_cast<int>(d)};
        each(day, small < large_ ? Count{small} : large_counts_.at(day));
      }
    }
  }

 private:
  static constexpr std::uint16_t large_ = 0xFFFF;  // the count is in large_counts_
  using Year = std::array<std::uint16_t, 366>;
  std::array<std::unique_ptr<Year>, 256> years_;
  std::map<std::chrono::sys_days, Count> large_counts_;
};

}  // namespace doket
