#include "export/ics_export.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "console/file_text.h"
#include "export/dated_reading.h"
#include "export/day_list_bound.h"
#include "export/export_header.h"
#include "export/ics_writer.h"
#include "export/occurrences_by_rule.h"
#include "export/recurrence.h"
#include "export/recurring_reading.h"
#include "export/uid.h"
#include "export/version.h"
#include "schedule/occurrence_days.h"

namespace doket {

namespace {

using namespace std::chrono;

std::string file_text(std::string_view text) {
  return render_file_text(text, TextRendering::utf8_glyphs);
}

// The properties every calendar of this program begins with.
void begin_calendar(IcsWriter& ics) {
  ics.begin("VCALENDAR");
  ics.property("VERSION", "2.0");
  ics.property("PRODID", std::string("-//doket//doket-export ") + export_version + "//EN");
  ics.property("CALSCALE", "GREGORIAN");
}

// Writes the calendar's events to one sink of bytes; or, given an event
// sink, hands each VEVENT on whole with its UID.
class CalendarWriter {
 public:
  CalendarWriter(const IcsCalendar& calendar, const std::function<void(std::string_view)>& sink)
      : ics_(sink), stamp_(format_utc_date_time(calendar.stamp)) {}
  CalendarWriter(const IcsCalendar& calendar, const IcsEventSink& events)
      : ics_([this](std::string_view bytes) { event_ += bytes; }),
        stamp_(format_utc_date_time(calendar.stamp)),
        events_(&events) {}

  // The calendar around the events; nothing for an event sink.
  void begin(const IcsCalendar& calendar) {
    if (events_ != nullptr) return;
    begin_calendar(ics_);
    ics_.text_property("X-WR-CALNAME", calendar.name);
  }

  void end() {
    if (events_ != nullptr) return;
    ics_.end("VCALENDAR");
    ics_.flush();
  }

  // From the item into the output, its UID, dates and text with no string
  // of their own.
  void dated(const DatedItem& item) {
    if (item.day != day_) {
      // A day's items come together: its date is written out once.
      day_ = item.day;
      day_digits_.clear();
      append_date(day_digits_, year_month_day{item.day});
    }
    // Every line but SUMMARY is short by its format (a UID of at most 16
    // digits, a dot and five, and its domain).
    ics_.short_lines_with([&](std::string& out) {
      out.append("BEGIN:VEVENT\r\nUID:");
      if (events_ != nullptr) {
        const std::string stem = stems_.dated(item);
        uid_ = event_uid(stem);
        out.append(stem);
      } else {
        stems_.append_dated_stem(out, item);
      }
      if (item.is_note) {
        out.append(note_after_stem_).append(day_digits_).append("\r\nDTEND;VALUE=DATE:");
        append_date(out, year_month_day{item.day + days{1}});
        out.append("\r\nTRANSP:TRANSPARENT\r\n");
      } else {
        out.append(entry_after_stem_);
        append_local_time(out, day_digits_, item.hour, item.minute);
        // An appointment of the file has a start and no length.
        out.append("\r\nDURATION:PT0S\r\n");
      }
    });
    ics_.property_with("SUMMARY", [&](std::string& out) { text_values_.append(out, item.text); });
    ics_.lines("END:VEVENT\r\n");
    hand_on_event();
  }

  // The entry's days as events. Its UID names one event; the events of an
  // entry that takes several carry its stem with "-k" for the k-th, from 1,
  // and say whose they are.
  void recurring(const RecurringEntry& entry, const std::vector<Recurrence>& events) {
    const std::string stem = stems_.recurring(entry);
    if (events.size() == 1) {
      recurring_event(entry, events.front(), event_uid(stem), {});
      return;
    }
    const std::string entry_uid = event_uid(stem);
    for (std::size_t k = 1; k <= events.size(); ++k) {
      recurring_event(entry, events[k - 1], event_uid(stem, static_cast<int>(k)), entry_uid);
    }
  }

 private:
  // part_of: the UID of the entry the event is one of, or empty when it is
  // the entry's only event.
  void recurring_event(const RecurringEntry& entry, const Recurrence& recurrence,
                       const std::string& uid, std::string_view part_of) {
    const auto at = [&](sys_days day) {
      return format_local_date_time(year_month_day{day}, entry.hour, entry.minute);
    };
    begin_event(uid);
    ics_.property("DTSTAMP", stamp_);
    ics_.property("DTSTART", at(recurrence.start));
    ics_.property("DURATION", "PT0S");
    if (recurrence.rule) {
      ics_.property("RRULE", rrule_value(*recurrence.rule, at(recurrence.until)));
      list("EXDATE", recurrence.exdates, at);
    } else {
      list("RDATE", recurrence.rdates, at);
    }
    if (!part_of.empty()) ics_.property("X-DOKET-ENTRY", part_of);
    ics_.text_property("SUMMARY", file_text(entry.text));
    end_event();
  }

  void begin_event(const std::string& uid) {
    ics_.begin("VEVENT");
    ics_.property("UID", uid);
    if (events_ != nullptr) uid_ = uid;
  }

  void end_event() {
    ics_.end("VEVENT");
    hand_on_event();
  }

  // For an event sink: the event just ended, whole, with its UID.
  void hand_on_event() {
    if (events_ == nullptr) return;
    ics_.flush();
    (*events_)(uid_, event_);
    event_.clear();
  }

  template <class Format>
  void list(std::string_view name, const std::vector<sys_days>& days, const Format& format) {
    std::vector<std::string> values;
    values.reserve(days.size());
    for (const sys_days day : days) values.push_back(format(day));
    ics_.list_property(name, values);
  }

  std::string event_;  // the VEVENT being written, for the event sink
  std::string uid_;    // its UID
  IcsWriter ics_;
  std::string stamp_;
  // A dated item's lines from its UID's domain to its DTSTART's value, the
  // same for every note and for every entry: one copy each.
  const std::string stamp_lines_{std::string(uid_domain) + "\r\nDTSTAMP:" + stamp_ + "\r\n"};
  const std::string note_after_stem_{stamp_lines_ + "DTSTART;VALUE=DATE:"};
  const std::string entry_after_stem_{stamp_lines_ + "DTSTART:"};
  const TextValueTable text_values_{file_text};
  UidStems stems_;
  const IcsEventSink* events_ = nullptr;
  sys_days day_{days{std::numeric_limits<int>::min()}};  // no day of a file
  std::string day_digits_;                               // day_ as a DATE
};

template <class Sink>
bool export_calendar(ByteReader& reader, const IcsCalendar& calendar, const ExportReport& report,
                     const Sink& sink) {
  if (!check_export_header(reader, report)) return false;
  CalendarWriter writer(calendar, sink);
  writer.begin(calendar);
  try {
    DayRange range = calendar.range;
    if (calendar.year_if_none_named) range.first = file_days.first;
    DatedReading dated =
        read_dated_items(reader, range, report, [&](const DatedItem& item) { writer.dated(item); });
    if (calendar.year_if_none_named) {
      // No dated item is before the earliest year: only the recurring
      // entries' days change.
      const year first = std::min(dated.earliest_year.value_or(*calendar.year_if_none_named),
                                  year_month_day{range.last}.year());
      range.first = sys_days{first / January / 1};
    }
    const std::vector<RecurringEntry> entries = read_recurring_entries(reader, report);
    for (const RecurringEntry& entry : entries) {
      std::vector<Recurrence> events;
      bool falls_on_a_day = false;
      if (dated.crowded.empty()) {
        // The common case, worked out year by year.
        const OccurrenceYears years(entry.rule, range);
        falls_on_a_day = !years.empty();
        if (falls_on_a_day) {
          events = describe_union(years.all, years.by_date_range, years.by_weekday_rule);
        }
      } else {
        // Days on which the list could pass its bound are worked out one by one.
        OccurrencesByRule days = occurrences_by_rule(entry.rule, range);
        falls_on_a_day = !days.by_date_range.empty() || !days.by_weekday_rule.empty();
        keep_within_day_lists(days.by_date_range, dated.crowded, entry.offset, report);
        keep_within_day_lists(days.by_weekday_rule, dated.crowded, entry.offset, report);
        if (!days.by_date_range.empty() || !days.by_weekday_rule.empty()) {
          events = describe_union(days.by_date_range, days.by_weekday_rule);
        }
      }
      if (events.empty()) {
        // Days left out for the bound were reported as such.
        if (falls_on_a_day) continue;
        report.left_out({.kind = LeftOutKind::recurring_on_no_day,
                         .offset = entry.offset,
                         .text = entry.text,
                         .detail = "falls on no day from " + iso_date(range.first) + " to " +
                                   iso_date(range.last),
                         .range = range});
        continue;
      }
      writer.recurring(entry, events);
    }
  } catch (const FileError& fault) {
    report.fault(fault);
  }
  writer.end();
  return true;
}

}  // namespace

bool export_ics(ByteReader& reader, const IcsCalendar& calendar, const ExportReport& report,
                const std::function<void(std::string_view)>& sink) {
  return export_calendar(reader, calendar, report, sink);
}

bool export_ics_events(ByteReader& reader, const IcsCalendar& calendar, const ExportReport& report,
                       const IcsEventSink& sink) {
  return export_calendar(reader, calendar, report, sink);
}

std::string ics_calendar_of(std::string_view vevents) {
  std::string calendar;
  IcsWriter ics([&](std::string_view bytes) { calendar += bytes; });
  begin_calendar(ics);
  ics.flush();
  calendar += vevents;
  ics.end("VCALENDAR");
  ics.flush();
  return calendar;
}

}  // namespace doket
