#include "time_zone/zone_timeline.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace doket {

using namespace std::chrono;

namespace {

constexpr std::int64_t day_seconds = 86400;

LocalTimeType type_of(const PosixZoneTime& time, bool is_dst) {
  return {time.utc_offset, is_dst, time.name};
}

bool same(const LocalTimeType& a, const LocalTimeType& b) {
  return a.utc_offset == b.utc_offset && a.is_dst == b.is_dst && a.abbreviation == b.abbreviation;
}

std::int64_t seconds_of(sys_days day) {
  return static_cast<std::int64_t>(day.time_since_epoch().count()) * day_seconds;
}

}  // namespace

int utc_year_of(std::int64_t instant) {
  const sys_days day{days{static_cast<int>(
      instant >= 0 ? instant / day_seconds : (instant - day_seconds + 1) / day_seconds)}};
  return static_cast<int>(year_month_day{day}.year());
}

ZoneTimeline::ZoneTimeline(TzifData data) : data_(std::move(data)) {
  if (!data_.footer.empty()) {
    const std::optional<PosixTz> tz = parse_posix_tz(data_.footer);
    if (!tz) throw TzifError("a footer that is not a TZ string");
    standard_ = tz->standard;
    daylight_ = tz->daylight;
    has_footer_ = true;
  }
  rule_years_from_ = find_rule_years_from();
}

std::vector<ZoneChange> ZoneTimeline::rule_changes(int y) const {
  const PosixTz::Daylight& rule = *daylight_;
  const LocalTimeType standard = type_of(standard_, false);
  const LocalTimeType daylight = type_of(rule.time, true);
  const std::int64_t begins =
      seconds_of(rule.start.in_year(year{y})) + rule.start.time - standard.utc_offset;
  const std::int64_t ends =
      seconds_of(rule.end.in_year(year{y})) + rule.end.time - daylight.utc_offset;
  std::vector<ZoneChange> changes{{begins, standard, daylight}, {ends, daylight, standard}};
  if (ends < begins) std::swap(changes[0], changes[1]);
  return changes;
}

LocalTimeType ZoneTimeline::at(std::int64_t instant) const {
  const std::vector<ZoneTransition>& transitions = data_.transitions;
  if (transitions.empty() && !has_footer_) return data_.first_type();
  if (!transitions.empty() && instant < transitions.front().at) return data_.first_type();
  if (!transitions.empty() && instant <= transitions.back().at) {
    const auto after = std::upper_bound(transitions.begin(), transitions.end(), instant,
                                        [](std::int64_t value, const ZoneTransition& transition) {
                                          return value < transition.at;
                                        });
    return data_.types[std::prev(after)->type];
  }
  if (!has_footer_) return data_.types[transitions.back().type];
  if (!daylight_) return type_of(standard_, false);
  // The last of the rule's changes at or before the instant.
  const int y = utc_year_of(instant);
  LocalTimeType state = type_of(standard_, false);
  for (const int each : {y - 1, y}) {
    for (const ZoneChange& change : rule_changes(each)) {
      if (change.at <= instant) state = change.after;
    }
  }
  return state;
}

std::vector<ZoneChange> ZoneTimeline::changes(std::int64_t from, std::int64_t to) const {
  std::vector<ZoneChange> found;
  LocalTimeType state = at(from);
  const auto add = [&](std::int64_t instant, const LocalTimeType& after) {
    if (instant <= from || instant > to || same(state, after)) return;
    found.push_back({instant, state, after});
    state = after;
  };
  const std::vector<ZoneTransition>& transitions = data_.transitions;
  for (const ZoneTransition& transition : transitions)
    add(transition.at, data_.types[transition.type]);
  if (!has_footer_) return found;
  const std::int64_t last = transitions.empty() ? from : std::max(from, transitions.back().at);
  if (!daylight_) {
    add(last + 1, type_of(standard_, false));
    return found;
  }
  for (int y = utc_year_of(std::max(last, from)) - 1; y <= utc_year_of(to) + 1; ++y) {
    for (const ZoneChange& change : rule_changes(y)) {
      if (change.at > last) add(change.at, change.after);
    }
  }
  return found;
}

std::optional<int> ZoneTimeline::find_rule_years_from() const {
  if (!daylight_) return std::nullopt;
  const std::vector<ZoneTransition>& transitions = data_.transitions;
  if (transitions.empty()) return utc_year_of(seconds_of(sys_days{year{1800} / 1 / 1}));
  // Back from the last transition's year, while each year's transitions
  // are the rule's two: the last two transitions left, of that year.
  int y = utc_year_of(transitions.back().at);
  std::size_t end = transitions.size();
  while (end >= 2) {
    const std::vector<ZoneChange> expected = rule_changes(y);
    for (std::size_t i = 0; i < 2; ++i) {
      const ZoneTransition& transition = transitions[end - 2 + i];
      if (transition.at != expected[i].at ||
          !same(data_.types[transition.type], expected[i].after)) {
        return y + 1;
      }
    }
    end -= 2;
    // Nothing else of the year: the one before ends before it begins.
    const std::int64_t year_begins = seconds_of(sys_days{year{y} / January / 1});
    if (end > 0 && transitions[end - 1].at >= year_begins) return y + 1;
    --y;
  }
  return y + 1;
}

std::int64_t ZoneTimeline::latest_instant_of(std::int64_t wall_clock) const {
  // The least offset of a day either side: the instants a wall-clock time
  // can be lie within a day of it, and no zone changes twice in a day.
  std::int32_t least = offset_at(wall_clock);
  for (const std::int64_t near : {wall_clock - day_seconds, wall_clock + day_seconds}) {
    least = std::min(least, offset_at(near));
  }
  return wall_clock - least;
}

std::int32_t ZoneTimeline::offset_of_wall_clock(std::int64_t wall_clock) const {
  // A change at instant t ends the wall-clock times of its old offset at
  // t + before and begins those of its new one at t + after: the new one
  // holds once both have begun, which leaves a skipped or repeated hour to
  // the old one. No zone changes twice in a day.
  const std::int64_t from = wall_clock - 2 * day_seconds;
  std::int32_t offset = offset_at(from);
  for (const ZoneChange& change : changes(from, wall_clock + 2 * day_seconds)) {
    if (wall_clock >= change.at + std::max(change.before.utc_offset, change.after.utc_offset)) {
      offset = change.after.utc_offset;
    }
  }
  return offset;
}

std::int32_t ZoneTimeline::offset_at(std::int64_t instant) const {
  const std::vector<ZoneTransition>& transitions = data_.transitions;
  if (!daylight_ || (!transitions.empty() && instant <= transitions.back().at)) {
    return at(instant).utc_offset;
  }
  // The rule's year, its two instants worked out once.
  const int y = utc_year_of(instant);
  if (!rule_instants_ || rule_instants_->year != y) {
    const std::vector<ZoneChange> changes = rule_changes(y);
    rule_instants_ = RuleInstants{y, changes[0].at, changes[1].at, changes[0].after.is_dst};
  }
  const RuleInstants& rule = *rule_instants_;
  // Between the year's two changes the first one's time holds.
  const bool first_holds = instant >= rule.first && instant < rule.second;
  return first_holds == rule.first_to_daylight ? daylight_->time.utc_offset : standard_.utc_offset;
}

std::int64_t ZoneTimeline::year_begins(int y) {
  return seconds_of(sys_days{year{y} / January / 1});
}

}  // namespace doket
