// Compiled zone files (TZif, RFC 8536) written from a few fields, sound or
// not, for the tests of the zone reader and of the zones doket-export writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace doket::testing {

struct TzifTypeFields {
  std::int32_t utc_offset = 0;
  bool is_dst = false;
  std::string abbreviation;
};

struct TzifFields {
  char version = '2';  // '\0' for version 1, else '2' to '4'
  std::vector<std::int64_t> times;
  std::vector<std::uint8_t> type_indexes;  // one for each time
  std::vector<TzifTypeFields> types;
  std::string footer;  // the TZ string, without its newlines
};

// The file's bytes: for version 2 and later a version 1 block of the times
// that fit in 32 bits, then the 64-bit block and the footer.
inline std::string tzif_bytes(const TzifFields& fields) {
  std::string out;
  const auto big_endian = [&](std::uint64_t value, int octets) {
    for (int shift = (octets - 1) * 8; shift >= 0; shift -= 8) {
      out += static_cast<char>((value >> shift) & 0xff);
    }
  };
  std::string chars;
  std::vector<std::uint8_t> abbreviation_at;
  for (const TzifTypeFields& type : fields.types) {
    abbreviation_at.push_back(static_cast<std::uint8_t>(chars.size()));
    chars += type.abbreviation;
    chars += '\0';
  }
  const auto block = [&](char version, int time_octets) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < fields.times.size(); ++i) {
      if (time_octets == 8 || (fields.times[i] >= INT32_MIN && fields.times[i] <= INT32_MAX)) {
        kept.push_back(i);
      }
    }
    out += "TZif";
    out += version;
    out += std::string(15, '\0');
    big_endian(0, 4);  // isutcnt
    big_endian(0, 4);  // isstdcnt
    big_endian(0, 4);  // leapcnt
    big_endian(kept.size(), 4);
    big_endian(fields.types.size(), 4);
    big_endian(chars.size(), 4);
    for (const std::size_t i : kept) {
      big_endian(static_cast<std::uint64_t>(fields.times[i]), time_octets);
    }
    for (const std::size_t i : kept) out += static_cast<char>(fields.type_indexes[i]);
    for (std::size_t i = 0; i < fields.types.size(); ++i) {
      big_endian(static_cast<std::uint32_t>(fields.types[i].utc_offset), 4);
      out += static_cast<char>(fields.types[i].is_dst ? 1 : 0);
      out += static_cast<char>(abbreviation_at[i]);
    }
    out += chars;
  };
  block(fields.version, 4);
  if (fields.version == '\0') return out;
  block(fields.version, 8);
  out += "\n" + fields.footer + "\n";
  return out;
}

// A zone of standard time +01:00 ("STD") and daylight time +02:00 ("DST"),
// before 1900 +00:30 ("LMT"): daylight time in 1980 from 6 April to 28
// September, and from 2000 on by the footer's rule, last Sunday of March
// 01:00 UTC to last Sunday of October 01:00 UTC, whose changes of 2000 the
// file also lists.
inline TzifFields rule_zone() {
  return {.version = '2',
          .times = {-2208988800,  // 1900-01-01T00:00Z
                    323830800,    // 1980-04-06T01:00Z
                    338950800,    // 1980-09-28T01:00Z
                    954032400,    // 2000-03-26T01:00Z
                    972781200},   // 2000-10-29T01:00Z
          .type_indexes = {1, 2, 1, 2, 1},
          .types = {{1800, false, "LMT"}, {3600, false, "STD"}, {7200, true, "DST"}},
          .footer = "STD-1DST,M3.5.0,M10.5.0/3"};
}

}  // namespace doket::testing
