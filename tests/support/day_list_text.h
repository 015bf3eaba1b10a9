// A day list as text, for tests: "hour:minute text" per entry, in order.
#pragma once

#include <string>
#include <vector>

#include "schedule/day_list.h"

namespace doket::testing {

inline std::vector<std::string> describe(const DayList& list) {
  std::vector<std::string> out;
  for (const DayEntry& entry : list.entries()) {
    out.push_back(std::to_string(entry.hour) + ":" + std::to_string(entry.minute) + " " +
                  std::string(entry.text()));
  }
  return out;
}

}  // namespace doket::testing
