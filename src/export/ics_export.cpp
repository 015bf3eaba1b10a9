#include "export/ics_export.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "console/file_text.h"
#include "export/ics_writer.h"
#include "export/recurrence.h"
#include "export/uid.h"
#include "export/version.h"

namespace doket {

namespace {

using namespace std::chrono;

std::string file_text(std::string_view text) {
  return render_file_text(text, TextRendering::utf8_glyphs);
}

class CalendarWriter {
 public:
  CalendarWriter(const IcsCalendar& calendar, const std::function<void(std::string_view)>& sink)
      : ics_(sink),
        stamp_(format_utc_date_time(calendar.stamp)),
        stamp_line_("\r\nDTSTAMP:" + stamp_ + "\r\n") {}

  void begin(const IcsCalendar& calendar) {
    ics_.begin("VCALENDAR");
    ics_.property("VERSION", "2.0");
    ics_.property("PRODID", std::string("-//doket//doket-export ") + export_version + "//EN");
    ics_.property("CALSCALE", "GREGORIAN");
    ics_.text_property("X-WR-CALNAME", calendar.name);
  }

  void end() {
    ics_.end("VCALENDAR");
    ics_.flush();
  }

  // From the item into the output, its dates and text with no string of
  // their own.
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
      stems_.append_dated_uid(out, item);
      out.append(stamp_line_);  // CR LF DTSTAMP:... CR LF
      if (item.is_note) {
        out.append("DTSTART;VALUE=DATE:").append(day_digits_).append("\r\nDTEND;VALUE=DATE:");
        append_date(out, year_month_day{item.day + days{1}});
        out.append("\r\nTRANSP:TRANSPARENT\r\n");
      } else {
        out.append("DTSTART:");
        append_local_time(out, day_digits_, item.hour, item.minute);
        // An appointment of the file has a start and no length.
        out.append("\r\nDURATION:PT0S\r\n");
      }
    });
    ics_.property_with("SUMMARY", [&](std::string& out) { text_values_.append(out, item.text); });
    ics_.lines("END:VEVENT\r\n");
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
    ics_.begin("VEVENT");
    ics_.property("UID", uid);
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
    ics_.end("VEVENT");
  }

  template <class Format>
  void list(std::string_view name, const std::vector<sys_days>& days, const Format& format) {
    std::vector<std::string> values;
    values.reserve(days.size());
    for (const sys_days day : days) values.push_back(format(day));
    ics_.list_property(name, values);
  }

  IcsWriter ics_;
  std::string stamp_;
  const std::string stamp_line_;  // ending the line before it
  const TextValueTable text_values_{file_text};
  UidStems stems_;
  sys_days day_{days{std::numeric_limits<int>::min()}};  // no day of a file
  std::string day_digits_;                               // day_ as a DATE
};

}  // namespace

bool export_ics(ByteReader& reader, const IcsCalendar& calendar, const ExportReport& report,
                const std::function<void(std::string_view)>& sink) {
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
      std::vector<Recurrence> events;
      if (dated.crowded.empty()) {
        // The common case, worked out year by year.
        const OccurrenceYears years(entry.rule, range);
        if (!years.empty()) {
          events = describe_union(years.all, years.by_date_range, years.by_weekday_rule);
        }
      } else {
        // Days on which the list could pass its bound are worked out one by one.
        OccurrencesByRule days = occurrences_by_rule(entry.rule, range);
        keep_within_day_lists(days.by_date_range, dated.crowded, report);
        keep_within_day_lists(days.by_weekday_rule, dated.crowded, report);
        if (!days.by_date_range.empty() || !days.by_weekday_rule.empty()) {
          events = describe_union(days.by_date_range, days.by_weekday_rule);
        }
      }
      if (events.empty()) {
        report.left_out({.kind = LeftOutKind::recurring_on_no_day, .offset = entry.offset,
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

}  // namespace doket
