// A zone's local time at every instant, as its zone file says: the file's
// transitions, then its footer's rule (time_zone/posix_tz.h) for the years
// after the last of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "time_zone/posix_tz.h"
#include "time_zone/tzif_data.h"

namespace doket {

// One change of the local time: at `at` (seconds since the epoch, UTC) the
// zone goes from `before` to `after`.
struct ZoneChange {
  std::int64_t at = 0;
  LocalTimeType before;
  LocalTimeType after;
};

class ZoneTimeline {
 public:
  // Throws TzifError when the footer is no TZ string.
  explicit ZoneTimeline(TzifData data);

  // The local time type in effect at `instant`.
  [[nodiscard]] LocalTimeType at(std::int64_t instant) const;

  // The changes after `from` up to `to`, in order; a change that leaves the
  // offset, the DST flag and the abbreviation as they were is none.
  [[nodiscard]] std::vector<ZoneChange> changes(std::int64_t from, std::int64_t to) const;

  // The footer's daylight saving rule, where the footer has one.
  [[nodiscard]] const std::optional<PosixTz::Daylight>& daylight_rule() const { return daylight_; }
  [[nodiscard]] const PosixZoneTime& rule_standard() const { return standard_; }

  // The first year from which the daylight rule gives every change (the
  // file's transitions of those years are the rule's); nullopt when the
  // footer has no daylight rule.
  [[nodiscard]] std::optional<int> rule_years_from() const { return rule_years_from_; }

  // The two instants of `year` at which the rule's daylight time begins and
  // ends, in the order they come; only with a daylight rule.
  [[nodiscard]] std::vector<ZoneChange> rule_changes(int year) const;

  // The latest instant a wall-clock time of the zone can be (written as
  // seconds since the epoch as if it were UTC): in a repeated hour the
  // second of the two, in a skipped hour as the offset before the gap says.
  [[nodiscard]] std::int64_t latest_instant_of(std::int64_t wall_clock) const;

  // The UTC offset RFC 5545 reads a wall-clock time of the zone with (the
  // time as seconds since the epoch as if it were UTC): in a repeated hour
  // the first of the two, in a skipped hour the offset before the gap.
  [[nodiscard]] std::int32_t offset_of_wall_clock(std::int64_t wall_clock) const;

  // The instant 1 January of `year` begins, UTC.
  static std::int64_t year_begins(int year);

 private:
  [[nodiscard]] std::optional<int> find_rule_years_from() const;

  TzifData data_;
  PosixZoneTime standard_;
  std::optional<PosixTz::Daylight> daylight_;
  bool has_footer_ = false;
  std::optional<int> rule_years_from_;
  // The UTC offset at an instant, as at() gives it, quicker after the last
  // transition.
  [[nodiscard]] std::int32_t offset_at(std::int64_t instant) const;

  // offset_at's last year of the rule: its two changes, in order.
  struct RuleInstants {
    int year;
    std::int64_t first;
    std::int64_t second;
    bool first_to_daylight;
  };
  mutable std::optional<RuleInstants> rule_instants_;
};

// The year (UTC) of an instant.
int utc_year_of(std::int64_t instant);

}  // namespace doket
