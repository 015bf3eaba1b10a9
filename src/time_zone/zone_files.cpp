/*
 * Finds a zone's compiled file by name and loads it into a timeline. `load_zone` lets a name
 * through `is_zone_name` before building a path from it, then reads the bytes whole and parses
 * them. The result separates a zone that does not exist from a file that exists but cannot be
 * used.
 */
#include "time_zone/zone_files.h"

#include <fstream>
#include <system_error>

namespace doket {

bool is_zone_name(std::string_view name) {
  if (name.empty() || name.size() > max_zone_name_octets) return false;
  std::size_t part_begin = 0;
  while (true) {
    const std::size_t slash = name.find('/', part_begin);
    const std::string_view part = name.substr(
        part_begin, slash == std::string_view::npos ? std::string_view::npos : slash - part_begin);
    // An empty part comes from a leading, trailing or doubled slash, so "/a", "a/" and "a//b" all
    // fail here.
    if (part.empty() || part == "." || part == "..") return false;
    for (const char c : part) {
      const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-' || c == '.';
      if (!allowed) return false;
    }
    if (slash == std::string_view::npos) return true;
    part_begin = slash + 1;
  }
}

ZoneLookup load_zone(std::string_view name, const std::filesystem::path& folder) {
  if (!is_zone_name(name)) return UnknownZone{};
  std::filesystem::path file = folder;
  std::size_t begin = 0;
  while (begin <= name.size()) {
    const std::size_t slash = name.find('/', begin);
    const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
    file /= std::filesystem::path(std::string(name.substr(begin, end - begin)));
    // After the last part this is `name.size() + 1`, which ends the loop.
    begin = end + 1;
  }
  std::error_code error;
  // With an error code the check does not throw; a folder such as "Europe" also counts as unknown.
  if (!std::filesystem::is_regular_file(file, error)) return UnknownZone{};
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return DamagedZone{file, "cannot be read"};
  // A zone file is a few kilobytes: read in pieces of 64 KiB, with no
  // per-character stream buffer.
  std::string bytes;
  std::string piece(std::size_t{64} * 1024, '\0');
  // The last, short piece makes `read` fail, yet `gcount` still reports its bytes.
  while (stream.read(piece.data(), static_cast<std::streamsize>(piece.size())) ||
         stream.gcount() > 0) {
    bytes.append(piece.data(), static_cast<std::size_t>(stream.gcount()));
    if (bytes.size() > std::size_t{16} * 1024 * 1024)
      return DamagedZone{file, "too large for a zone file"};
  }
  if (stream.bad()) return DamagedZone{file, "cannot be read"};
  try {
    // The `ZoneTimeline` constructor throws `TzifError` too, for a footer that does not parse, so
    // it belongs inside the try.
    return LoadedZone{std::string(name), ZoneTimeline(parse_tzif(bytes))};
  } catch (const TzifError& damage) {
    return DamagedZone{file, damage.what()};
  }
}

}  // namespace doket
