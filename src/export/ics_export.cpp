#include "export/ics_export.h"

#include <algorithm>
#include <string>
#include <vector>

#include "export/event_writer.h"
#include "export/ics_writer.h"
#include "export/item_checks.h"
#include "export/range_reading.h"
#include "export/recurrence.h"
#include "export/version.h"
#include "export/vtimezone.h"
#include "schedule/rule_days.h"

namespace doket {

namespace {

using namespace std::chrono;

// The properties every calendar of this program begins with.
void begin_calendar(IcsWriter& ics) {
  ics.begin("VCALENDAR");
  ics.property("VERSION", "2.0");
  ics.property("PRODID", std::string("-//doket//doket-export ") + export_version + "//EN");
  ics.property("CALSCALE", "GREGORIAN");
}

// The calendar on one sink of bytes: its VCALENDAR around the events, all
// gathered by one writer into large chunks.
class CalendarStream final : public EventDestination {
 public:
  explicit CalendarStream(const std::function<void(std::string_view)>& sink) : ics_(sink) {}

  IcsWriter& ics() { return ics_; }

  void begin(const IcsCalendar& calendar) {
    begin_calendar(ics_);
    ics_.text_property("X-WR-CALNAME", calendar.name);
    if (calendar.zone != nullptr) write_vtimezone(ics_, *calendar.zone, zone_days(calendar));
  }

  // The event stays with the others until the writer hands them on.
  void event_written(IcsWriter& /*ics*/, std::string_view /*uid*/, DayRange /*days*/) override {}

  void end() {
    ics_.end("VCALENDAR");
    ics_.flush();
  }

 private:
  IcsWriter ics_;
};

// The calendar's events one at a time, each handed on whole with its UID,
// and nothing around them.
class EventHandOff final : public EventDestination {
 public:
  EventHandOff(const IcsEventSink& sink, const std::function<void()>& begun)
      : sink_(sink), begun_(begun) {}

  IcsWriter& ics() { return ics_; }

  void begin(const IcsCalendar& /*calendar*/) {
    if (begun_) begun_();
  }

  void event_written(IcsWriter& ics, std::string_view uid, DayRange days) override {
    uid_.assign(uid);
    ics.flush();
    sink_(uid_, event_, days);
    event_.clear();
  }

  void end() {}

 private:
  const IcsEventSink& sink_;
  const std::function<void()>& begun_;
  std::string event_;  // the event being written
  std::string uid_;    // its UID
  IcsWriter ics_{[this](std::string_view bytes) { event_ += bytes; }};
};

// Output: the calendar's stream or the hand-off of its events, the
// writer's destination and the owner of the IcsWriter it writes to; begun
// once the header is accepted, ended after the last event.
template <class Output>
class CalendarOfRange final : public RangeVisitor {
 public:
  CalendarOfRange(const IcsCalendar& calendar, Output& output, const FileReport& report)
      : calendar_(calendar),
        output_(output),
        writer_(calendar.stamp, calendar.event_minutes, calendar.zone, output.ics(), output),
        report_(report) {}

  void begin() override { output_.begin(calendar_); }

  // An entry at no time of day is left out: no calendar can hold it.
  void dated(const DatedItem& item) override {
    if (!item.is_note && !is_time_of_day(item.hour, item.minute)) {
      report_.left_out({.kind = LeftOutKind::entry_at_no_time,
                        .offset = item.offset,
                        .text = std::string(item.text),
                        .detail = at_no_time(item.hour, item.minute)});
      return;
    }
    writer_.dated(item);
  }

  void recurring(const RecurringEntry& entry, DayRange range, DayListBound& bound) override {
    if (!is_time_of_day(entry.hour, entry.minute)) {
      report_.left_out({.kind = LeftOutKind::recurring_at_no_time,
                        .offset = entry.offset,
                        .text = entry.text,
                        .detail = at_no_time(entry.hour, entry.minute)});
      return;
    }
    const RuleYears years(entry.rule, range);
    const bool falls_on_a_day = !years.empty();
    std::vector<Recurrence> events;
    if (falls_on_a_day && !bound.any_crowded()) {
      // The common case, described year by year.
      events = describe_union(years.all, years.by_date_range, years.by_weekday_rule);
    } else if (falls_on_a_day) {
      // Days on which the list could pass its bound are left out one by one.
      std::vector<sys_days> by_date_range = days_of(years.by_date_range);
      std::vector<sys_days> by_weekday_rule = days_of(years.by_weekday_rule);
      bound.keep_recurring(by_date_range, entry.offset);
      bound.keep_recurring(by_weekday_rule, entry.offset);
      if (!by_date_range.empty() || !by_weekday_rule.empty()) {
        events = describe_union(by_date_range, by_weekday_rule);
      }
    }
    if (events.empty()) {
      // Days left out for the bound were reported as such.
      if (falls_on_a_day) return;
      report_.left_out({.kind = LeftOutKind::recurring_on_no_day,
                        .offset = entry.offset,
                        .text = entry.text,
                        .detail = "falls on no day from " + iso_date(range.first) + " to " +
                                  iso_date(range.last),
                        .range = range});
      return;
    }
    writer_.recurring(entry, events);
  }

  void end(DayListBound& /*bound*/) override { output_.end(); }

 private:
  const IcsCalendar& calendar_;
  Output& output_;
  EventWriter writer_;
  const FileReport& report_;
};

template <class Output>
bool export_calendar(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                     Output& output) {
  CalendarOfRange<Output> visitor(calendar, output, report);
  return read_range(reader,
                    {.range = calendar.range, .year_if_none_named = calendar.year_if_none_named},
                    report, visitor);
}

}  // namespace

bool export_ics(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                const std::function<void(std::string_view)>& sink) {
  CalendarStream stream(sink);
  return export_calendar(reader, calendar, report, stream);
}

bool export_ics_events(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                       const IcsEventSink& sink, const std::function<void()>& begun) {
  EventHandOff hand_off(sink, begun);
  return export_calendar(reader, calendar, report, hand_off);
}

DayRange zone_days(const IcsCalendar& calendar) {
  using namespace std::chrono;
  DayRange days = calendar.range;
  if (!calendar.year_if_none_named) return days;
  if (!calendar.earliest_dated_year) {
    days.first = file_days.first;
    return days;
  }
  // As read_range begins the recurring entries' days.
  const year first = std::min(calendar.earliest_dated_year->value_or(*calendar.year_if_none_named),
                              year_month_day{days.last}.year());
  days.first = sys_days{first / January / 1};
  return days;
}

std::string vtimezone_of(const IcsCalendar& calendar, DayRange days) {
  if (calendar.zone == nullptr) return {};
  std::string text;
  IcsWriter ics([&](std::string_view bytes) { text += bytes; });
  write_vtimezone(ics, *calendar.zone, days);
  ics.flush();
  return text;
}

std::string ics_calendar_of(std::string_view vevents, std::string_view vtimezone) {
  // The same head for every calendar of its own: made once.
  static const std::string head = [] {
    std::string text;
    IcsWriter ics([&](std::string_view bytes) { text += bytes; });
    begin_calendar(ics);
    ics.flush();
    return text;
  }();
  constexpr std::string_view tail = "END:VCALENDAR\r\n";
  std::string calendar;
  calendar.reserve(head.size() + vtimezone.size() + vevents.size() + tail.size());
  calendar += head;
  calendar += vtimezone;
  calendar += vevents;
  calendar += tail;
  return calendar;
}

}  // namespace doket
