// The time zone a calendar's timed events are written in: each DTSTART
// (and EXDATE) as a local time with TZID, each RRULE's UNTIL in UTC, and
// the calendar's VTIMEZONE (export/vtimezone.h) saying what the zone's local
// times mean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "time_zone/zone_timeline.h"

namespace doket {

struct CalendarZone {
  std::string tzid;  // the zone's name, a TZID parameter value as it is
  ZoneTimeline timeline;

  // The latest UTC instant a wall-clock time of the zone can be: what
  // RRULE's UNTIL needs, so that the last occurrence is in however an
  // engine reads a repeated or skipped hour.
  [[nodiscard]] std::chrono::sys_seconds latest_instant_of(
      std::chrono::local_seconds wall_clock) const {
    return std::chrono::sys_seconds{
        std::chrono::seconds{timeline.latest_instant_of(wall_clock.time_since_epoch().count())}};
  }
};

}  // namespace doket
