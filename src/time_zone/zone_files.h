// Zones by their names in a folder of compiled zone files, as the
// time-zone database installs them: "Europe/Berlin" is the file
// Europe/Berlin under the folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "time_zone/zone_timeline.h"

namespace doket {

// The longest zone name taken: the database's longest is 32 octets, and a
// TZID parameter of this length keeps DTSTART's line within 75 octets.
inline constexpr std::size_t max_zone_name_octets = 40;

// Whether `name` can name a zone: letters, digits, "_+-" and "/" between
// parts, no part "." or "..", not absolute, at most max_zone_name_octets.
// Such a name stays inside the folder, and goes into a TZID parameter as it
// is.
bool is_zone_name(std::string_view name);

struct LoadedZone {
  std::string name;
  ZoneTimeline timeline;
};
// No zone of that name: no such file, or the name is no zone's.
struct UnknownZone {};
// The zone's file could not be read, or is no zone file.
struct DamagedZone {
  std::filesystem::path file;
  std::string reason;
};
using ZoneLookup = std::variant<LoadedZone, UnknownZone, DamagedZone>;

// Reads the zone `name` from `folder`.
ZoneLookup load_zone(std::string_view name, const std::filesystem::path& folder);

}  // namespace doket
