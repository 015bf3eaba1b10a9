// Where the system keeps its compiled zone files, and which zone it is set
// to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace doket {

// The folder of zone files: TZDIR when it is set; else /usr/share/zoneinfo,
// on Windows the zoneinfo folder beside the program.
std::filesystem::path zone_folder();

// The name of the zone the system is set to, as a zone file's path under
// `folder`; nullopt when it names none there. TZ first, as the C library
// reads it ("Europe/Berlin", ":Europe/Berlin", or a path into a zoneinfo
// folder; an empty TZ is UTC); without TZ, the zone /etc/localtime links to
// (or /etc/timezone names), on Windows the system's zone by its IANA name.
std::optional<std::string> system_zone_name(const std::filesystem::path& folder);

// The zone a TZ value names (see above), nullopt when it is a rule of its
// own ("CET-1CEST") or no name at all; whether a file of that name exists
// is not looked at.
std::optional<std::string> zone_of_tz_value(const std::string& tz);

// The zone a link into a zoneinfo folder names: what follows its last
// "zoneinfo/".
std::optional<std::string> zone_of_link(const std::string& target);

}  // namespace doket
