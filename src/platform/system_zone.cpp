#include "platform/system_zone.h"

#include <string_view>

namespace doket {

std::optional<std::string> zone_of_link(const std::string& target) {
  constexpr std::string_view folder = "zoneinfo/";
  const std::size_t at = target.rfind(folder);
  if (at == std::string::npos || at + folder.size() == target.size()) return std::nullopt;
  return target.substr(at + folder.size());
}

std::optional<std::string> zone_of_tz_value(const std::string& tz) {
  const std::string value = tz.starts_with(':') ? tz.substr(1) : tz;
  if (value.empty()) return std::string("UTC");
  if (value.starts_with('/')) return zone_of_link(value);
  // A rule of its own ("CET-1CEST,M3.5.0,M10.5.0/3") names no file: the
  // caller finds none.
  return value;
}

}  // namespace doket
