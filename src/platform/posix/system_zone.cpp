/*
 * Looks for the system's zone name in TZ, then in the target of /etc/localtime, then in the first
 * line of /etc/timezone. A name counts only if it is a regular file in the zone folder.
 */
#include "platform/system_zone.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "time_zone/zone_files.h"

namespace doket {

namespace {

// Whether `name` is a zone of the folder: a name that stays inside it, of a
// regular file.
bool names_a_zone(const std::optional<std::string>& name, const std::filesystem::path& folder) {
  if (!name || !is_zone_name(*name)) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(folder / *name, error);
}

}  // namespace

std::filesystem::path zone_folder() {
  const char* tzdir = std::getenv("TZDIR");
  if (tzdir != nullptr && *tzdir != '\0') return tzdir;
  return "/usr/share/zoneinfo";
}

std::optional<std::string> system_zone_name(const std::filesystem::path& folder) {
  // TZ, once set, decides alone: when it names no zone of the folder, the result is empty and the
  // system's files are not asked.
  if (const char* tz = std::getenv("TZ"); tz != nullptr) {
    const std::optional<std::string> name = zone_of_tz_value(tz);
    return names_a_zone(name, folder) ? name : std::nullopt;
  }
  std::error_code error;
  // Where /etc/localtime is a plain copy, not a link, this sets error and the search goes on.
  const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", error);
  if (!error) {
    std::optional<std::string> name = zone_of_link(link.string());
    if (names_a_zone(name, folder)) return name;
  }
  std::ifstream named("/etc/timezone");
  std::string line;
  if (named && std::getline(named, line) && names_a_zone(line, folder)) return line;
  return std::nullopt;
}

}  // namespace doket
