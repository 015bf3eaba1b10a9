// A set of days given year by year, as month bits.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace doket {

// One year of a set of days: bit d of months[m - 1] says whether day d of
// month m is one of them. Years of the same kind have the same months and
// the same calendar (the weekday of 1 January, and leap or not); kinds are
// small numbers.
struct YearOfDays {
  std::chrono::year year;
  std::size_t kind = 0;
  const std::array<std::uint32_t, 12>* months = nullptr;
};

}  // namespace doket
