#include "appointment_file/date_bytes.h"

#include <array>
#include <cstdio>

namespace doket {

std::string format_date_bytes(DateBytes date) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%d-%02d-%02d", 1900 + date.year, date.month, date.day);
  return text.data();
}

}  // namespace doket
