#include "export/ics_export.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/file_text.h"
#include "export/ics_writer.h"
#include "export/recurrence.h"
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

  void dated(const DatedItem& item) {
    const year_month_day day{item.day};
    begin_event(event_uid(stems_.dated(item)));
    ics_.property("DTSTAMP", stamp_);
    if (item.is_note) {
      ics_.property("DTSTART;VALUE=DATE", format_date(day));
      ics_.property("DTEND;VALUE=DATE", format_date(year_month_day{item.day + days{1}}));
      ics_.property("TRANSP", "TRANSPARENT");
    } else {
      ics_.property("DTSTART", format_local_date_time(day, item.hour, item.minute));
      // An appointment of the file has a start and no length.
      ics_.property("DURATION", "PT0S");
    }
    ics_.text_property("SUMMARY", file_text(item.text));
    end_event();
  }

  void recurring(const RecurringEntry& entry, const std::vector<sys_days>& days) {
    const Recurrence recurrence = describe_days(days);
    const auto at = [&](sys_days day) {
      return format_local_date_time(year_month_day{day}, entry.hour, entry.minute);
    };
    begin_event(event_uid(stems_.recurring(entry)));
    ics_.property("DTSTAMP", stamp_);
    ics_.property("DTSTART", at(recurrence.start));
    ics_.property("DURATION", "PT0S");
    if (recurrence.rule) {
      ics_.property("RRULE", rrule_value(*recurrence.rule, at(recurrence.until)));
      list("EXDATE", recurrence.exdates, at);
    } else {
      list("RDATE", recurrence.rdates, at);
    }
    ics_.text_property("SUMMARY", file_text(entry.text));
    end_event();
  }

 private:
  void begin_event(const std::string& uid) {
    ics_.begin("VEVENT");
    ics_.property("UID", uid);
    if (events_ != nullptr) uid_ = uid;
  }

  void end_event() {
    ics_.end("VEVENT");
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
  UidStems stems_;
  const IcsEventSink* events_ = nullptr;
};

template <class Sink>
bool export_calendar(ByteReader& reader, const IcsCalendar& calendar, const ExportReport& report,
                     const Sink& sink) {
  if (!check_export_header(reader, report)) return false;
  CalendarWriter writer(calendar, sink);
  writer.begin(calendar);
  try {
    DayRange range = calendar.range;
    if (calendar.first_year_from_file) range.first = file_days.first;
    DatedReading dated = read_dated_items(reader, range, report,
                                          [&](const DatedItem& item) { writer.dated(item); });
    if (calendar.first_year_from_file) {
      // No dated item is before the earliest year: only the recurring
      // entries' days change.
      const year first = std::min(dated.earliest_year.value_or(*calendar.first_year_from_file),
                                  year_month_day{range.last}.year());
      range.first = sys_days{first / January / 1};
    }
    const std::vector<RecurringEntry> entries = read_recurring_entries(reader, report);
    for (const RecurringEntry& entry : entries) {
      std::vector<sys_days> days = occurrence_days(entry.rule, range);
      const bool falls_on_a_day = !days.empty();
      keep_within_day_lists(days, dated.crowded, report);
      if (days.empty()) {
        // Days left out for the bound were reported as such.
        if (falls_on_a_day) continue;
        report.left_out({.kind = LeftOutKind::recurring_on_no_day, .offset = entry.offset,
                         .text = entry.text,
                         .detail = "falls on no day from " + iso_date(range.first) + " to " +
                                   iso_date(range.last),
                         .range = range});
        continue;
      }
      writer.recurring(entry, days);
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

bool export_ics_events(ByteReader& reader, const IcsCalendar& calendar,
                       const ExportReport& report, const IcsEventSink& sink) {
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
