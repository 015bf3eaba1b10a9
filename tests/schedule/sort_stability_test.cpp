// Equal times keep the order appended in a day list long enough that an
// unstable sort would reorder them: std::sort leaves a range of 16 or fewer
// to an insertion sort, which happens to keep that order.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "schedule/day_list.h"

namespace doket {
namespace {

using Time = std::pair<std::int8_t, std::int8_t>;

std::string text_of(int number) { return "#" + std::to_string(number); }

std::string describe(Time time, const std::string& text) {
  return std::to_string(time.first) + ":" + std::to_string(time.second) + " " + text;
}

TEST(SortDayList, FortyEntriesAtFourTimesKeepTheOrderAppendedAtEachTime) {
  // Appended in turn, so that every time recurs all through the list.
  constexpr std::array<Time, 4> appended_times = {{{11, 0}, {8, 30}, {10, 15}, {8, 45}}};
  constexpr std::array<Time, 4> ascending_times = {{{8, 30}, {8, 45}, {10, 15}, {11, 0}}};
  constexpr int count = 40;

  DayList list;
  for (int i = 0; i < count; ++i) {
    const Time time = appended_times[static_cast<std::size_t>(i) % appended_times.size()];
    list.add_entry(time.first, time.second, text_of(i));
  }
  sort_day_list(list);

  std::vector<std::string> sorted;
  for (const DayEntry& entry : list.entries()) {
    sorted.push_back(describe({entry.hour, entry.minute}, std::string(entry.text())));
  }
  std::vector<std::string> expected;
  for (const Time& time : ascending_times) {
    for (int i = 0; i < count; ++i) {
      if (appended_times[static_cast<std::size_t>(i) % appended_times.size()] == time) {
        expected.push_back(describe(time, text_of(i)));
      }
    }
  }
  EXPECT_EQ(sorted, expected);
}

}  // namespace
}  // namespace doket
