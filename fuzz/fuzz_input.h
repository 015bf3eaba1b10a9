// How the fuzzer's input is laid out: four bytes that choose the day and
// how the output renders, then the appointment file.
//
//   0   years since 1900 (0 to 255, every year byte)
//   1   month - 1, taken modulo 12
//   2   day - 1, taken modulo 31 (past the month's end: its last day)
//   3   bit 0: UTF-8 rendering; the other bits are not looked at
//   4…  the appointment file
//
// Every input is read both as a regular file (seeking) and as a pipe.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace doket::fuzz {

constexpr std::size_t prefix_size = 4;

struct FuzzInput {
  std::chrono::year_month_day date;
  bool utf8 = false;
  std::span<const std::uint8_t> file;
};

inline FuzzInput parse_fuzz_input(std::span<const std::uint8_t> data) {
  using namespace std::chrono;
  const year y{1900 + data[0]};
  const month m{static_cast<unsigned>(data[1] % 12 + 1)};
  const unsigned month_end = static_cast<unsigned>((y / m / std::chrono::last).day());
  const day d{std::min(static_cast<unsigned>(data[2] % 31 + 1), month_end)};
  return {y / m / d, (data[3] & 1) != 0, data.subspan(prefix_size)};
}

}  // namespace doket::fuzz
