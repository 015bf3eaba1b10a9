// A compiled zone file of the time-zone database (TZif, RFC 8536, versions
// 1 to 4) as what a reader of times needs: its transitions, the local time
// types they change to, and the footer's POSIX TZ string, which says the
// zone's rule for times after the last transition.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace doket {

struct LocalTimeType {
  std::int32_t utc_offset = 0;  // seconds east of UTC
  bool is_dst = false;
  std::string abbreviation;  // "CEST", "+0545"
};

struct ZoneTransition {
  std::int64_t at = 0;   // seconds since 1970-01-01T00:00:00Z
  std::size_t type = 0;  // an index into TzifData::types
};

struct TzifData {
  std::vector<ZoneTransition> transitions;  // ascending
  std::vector<LocalTimeType> types;         // at least one
  // The footer's TZ string (version 2 and later), empty when the file has
  // none or an empty one: then no rule follows the last transition.
  std::string footer;
  // The type of times before the first transition (RFC 8536 3.2: type 0).
  [[nodiscard]] const LocalTimeType& first_type() const { return types.front(); }
};

// What makes bytes no zone file, in a few words ("truncated", "not a TZif
// file").
class TzifError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole zone file: for version 2 and later the 64-bit data block
// and the footer, for version 1 the 32-bit block. Throws TzifError when the
// bytes are not one, are cut short, or hold an index or a count that does
// not fit.
TzifData parse_tzif(std::string_view bytes);

}  // namespace doket
