// The POSIX TZ string that ends a zone file (RFC 8536 3.3): the standard
// time's offset, and where the zone keeps daylight saving time, its offset
// and the two rules that say when each year it begins and ends.
//
//   std offset [dst [offset] [,start[/time],end[/time]]]
//
// with names of letters or <quoted> with digits and signs, offsets west of
// UTC positive ([+-]hh[:mm[:ss]]), and each rule Jn (day n of 1 to 365,
// 29 February never counted), n (day n from 0, counted) or Mm.w.d (day d of
// week w of month m, week 5 the last), its time the local time then in
// effect, from -167 to 167 hours (RFC 8536's extension), 02:00 when left out.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace doket {

struct PosixRuleDay {
  enum class Kind { julian_without_leap_day, zero_based_day, month_week_day };
  Kind kind = Kind::month_week_day;
  int day = 0;                   // Jn: 1-365; n: 0-365
  int month = 0;                 // Mm.w.d: 1-12
  int week = 0;                  // 1-5
  int weekday = 0;               // 0 Sunday to 6 Saturday
  std::int32_t time = 2 * 3600;  // seconds after the day's local midnight

  // The day this rule names in `year`.
  [[nodiscard]] std::chrono::sys_days in_year(std::chrono::year year) const;
};

struct PosixZoneTime {
  std::string name;             // "CET", "+0545"
  std::int32_t utc_offset = 0;  // seconds east of UTC
};

struct PosixTz {
  PosixZoneTime standard;
  struct Daylight {
    PosixZoneTime time;
    PosixRuleDay start;  // when daylight time begins, in standard time
    PosixRuleDay end;    // when it ends, in daylight time
  };
  std::optional<Daylight> daylight;
};

// The TZ string's meaning; nullopt when it is not one.
std::optional<PosixTz> parse_posix_tz(std::string_view string);

}  // namespace doket
