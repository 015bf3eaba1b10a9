// A date as the appointment file stores it: three bytes.
#pragma once

#include <cstdint>
#include <string>

namespace doket {

struct DateBytes {
  std::uint8_t year = 0;   // counted from 1900, 0 to 255
  std::uint8_t month = 0;  // 1 to 12 in a sound file
  std::uint8_t day = 0;    // 1 to 31 in a sound file; FEh in the end marker

  friend bool operator==(const DateBytes&, const DateBytes&) = default;
};

// A date as the programs' messages write it, "2026-12-22": the numbers as
// they stand, so also "2026-13-05"; the year in four digits at least.
std::string format_iso_date(int year, unsigned month, unsigned day);

// format_iso_date of the bytes as they stand (so also "2026-13-05").
std::string format_date_bytes(DateBytes date);

}  // namespace doket
