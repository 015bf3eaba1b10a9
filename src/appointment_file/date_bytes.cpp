/*
 * Formats dates for messages; the byte form adds 1900 to its year and calls the int form, so 126
 * gives 2026.
 */
#include "appointment_file/date_bytes.h"

#include <array>
#include <cstdio>

namespace doket {

std::string format_iso_date(int year, unsigned month, unsigned day) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", year, month, day);
  return text.data();
}

std::string format_date_bytes(DateBytes date) {
  return format_iso_date(1900 + date.year, date.month, date.day);
}

}  // namespace doket
