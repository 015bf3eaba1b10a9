#include "export/vtimezone.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace doket {

namespace {

using namespace std::chrono;

constexpr std::int64_t day_seconds = 86400;

std::int64_t seconds_of(sys_days day) {
  return static_cast<std::int64_t>(day.time_since_epoch().count()) * day_seconds;
}

// A local DATE-TIME, to the second: "YYYYMMDDTHHMMSS".
std::string local_date_time(std::int64_t wall_clock) {
  std::string text = format_utc_date_time(sys_seconds{seconds{wall_clock}});
  text.pop_back();  // the Z
  return text;
}

// A UTC-OFFSET: "+HHMM", or "+HHMMSS" when it has seconds.
std::string utc_offset(std::int32_t offset) {
  const std::int32_t size = std::abs(offset);
  std::string text(1, offset < 0 ? '-' : '+');
  const auto two = [&](std::int32_t value) {
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
  };
  two(size / 3600);
  two(size / 60 % 60);
  if (size % 60 != 0) two(size % 60);
  return text;
}

void observance(IcsWriter& ics, const LocalTimeType& before, const LocalTimeType& after,
                std::int64_t at, const std::string& rule) {
  const std::string_view kind = after.is_dst ? "DAYLIGHT" : "STANDARD";
  ics.begin(kind);
  ics.property("DTSTART", local_date_time(at + before.utc_offset));
  ics.property("TZOFFSETFROM", utc_offset(before.utc_offset));
  ics.property("TZOFFSETTO", utc_offset(after.utc_offset));
  if (!rule.empty()) ics.property("RRULE", rule);
  if (!after.abbreviation.empty()) ics.text_property("TZNAME", after.abbreviation);
  ics.end(kind);
}

// The RRULE of a rule's day, or empty when an RRULE cannot say it.
std::string yearly_rule(const PosixRuleDay& day) {
  if (day.kind != PosixRuleDay::Kind::month_week_day || day.time < 0 || day.time >= day_seconds) {
    return {};
  }
  static constexpr std::string_view weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  return "FREQ=YEARLY;BYMONTH=" + std::to_string(day.month) +
         ";BYDAY=" + (day.week == 5 ? std::string("-1") : std::to_string(day.week)) +
         std::string(weekdays[day.weekday]);
}

}  // namespace

void write_vtimezone(IcsWriter& ics, const CalendarZone& zone, DayRange days) {
  const ZoneTimeline& timeline = zone.timeline;
  // A day on each side: a local time of the first or the last day lies up to
  // a day from its UTC date.
  const std::int64_t from = seconds_of(days.first - std::chrono::days{1});
  const std::int64_t to = seconds_of(days.last + std::chrono::days{2});

  // The rule's years, where an RRULE can say both its changes.
  std::optional<int> rule_from = timeline.rule_years_from();
  std::string begins_rule;
  std::string ends_rule;
  if (rule_from) {
    begins_rule = yearly_rule(timeline.daylight_rule()->start);
    ends_rule = yearly_rule(timeline.daylight_rule()->end);
    if (begins_rule.empty() || ends_rule.empty()) rule_from.reset();
  }

  ics.begin("VTIMEZONE");
  ics.property("TZID", zone.tzid);
  const LocalTimeType first = timeline.at(from);
  observance(ics, first, first, from, {});
  const std::int64_t rule_begins =
      rule_from ? ZoneTimeline::year_begins(*rule_from) : std::numeric_limits<std::int64_t>::max();
  for (const ZoneChange& change : timeline.changes(from, std::min(to, rule_begins - 1))) {
    observance(ics, change.before, change.after, change.at, {});
  }
  if (rule_from && *rule_from <= utc_year_of(to)) {
    // Each of the rule's changes from its first after the days begin.
    // Both are written when either falls among the days, none when neither
    // does.
    const int y = std::max(*rule_from, utc_year_of(from));
    std::vector<ZoneChange> firsts;
    for (const ZoneChange& change : timeline.rule_changes(y)) {
      ZoneChange first_change = change;
      if (first_change.at <= from) {
        for (const ZoneChange& next : timeline.rule_changes(y + 1)) {
          if (next.after.is_dst == change.after.is_dst) first_change = next;
        }
      }
      firsts.push_back(first_change);
    }
    if (std::any_of(firsts.begin(), firsts.end(),
                    [&](const ZoneChange& change) { return change.at <= to; })) {
      for (const ZoneChange& change : firsts) {
        observance(ics, change.before, change.after, change.at,
                   change.after.is_dst ? begins_rule : ends_rule);
      }
    }
  }
  ics.end("VTIMEZONE");
}

}  // namespace doket
