#include "export/ics_export.h"

#include <string>
#include <vector>

#include "console/file_text.h"
#include "export/ics_writer.h"
#include "export/recurrence.h"
#include "export/version.h"

namespace doket {

namespace {

using namespace std::chrono;

constexpr std::string_view uid_domain = "@doket-export";

std::string file_text(std::string_view text) {
  return render_file_text(text, TextRendering::utf8_glyphs);
}

std::string date_uid(sys_days day, int record_of_day, int place) {
  return format_date(year_month_day{day}) + "-" + std::to_string(record_of_day) + "-" +
         (place == 0 ? std::string("note") : std::to_string(place)) + std::string(uid_domain);
}

// A recurring entry's UID, before its domain: its place among all the
// section's entries, shown or not, so that an entry that is emptied leaves
// the others' UIDs as they were.
std::string recurring_uid_stem(const RecurringEntry& entry) {
  return "recurring-" + std::to_string(entry.place);
}

std::string uid_of(std::string_view stem) { return std::string(stem) + std::string(uid_domain); }

class CalendarWriter {
 public:
  CalendarWriter(const IcsCalendar& calendar, const std::function<void(std::string_view)>& sink)
      : ics_(sink), stamp_(format_utc_date_time(calendar.stamp)) {}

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

  void dated(const DatedItem& item) {
    const year_month_day day{item.day};
    ics_.begin("VEVENT");
    ics_.property("UID", date_uid(item.day, item.record_of_day, item.place_in_record));
    ics_.property("DTSTAMP", stamp_);
    if (item.is_note) {
      ics_.property("DTSTART;VALUE=DATE", format_date(day));
      ics_.property("DTEND;VALUE=DATE", format_date(year_month_day{item.day + days{1}}));
      ics_.property("TRANSP", "TRANSPARENT");
    } else {
      ics_.property("DTSTART", format_local_date_time(day, item.hour, item.minute));
    }
    ics_.text_property("SUMMARY", file_text(item.text));
    ics_.end("VEVENT");
  }

  // The entry's days as events. Its UID names one event; the events of an
  // entry that takes several carry it with "-k" for the k-th, from 1, and
  // say whose they are.
  void recurring(const RecurringEntry& entry, const std::vector<Recurrence>& events) {
    const std::string stem = recurring_uid_stem(entry);
    if (events.size() == 1) {
      recurring_event(entry, events.front(), uid_of(stem), {});
      return;
    }
    const std::string entry_uid = uid_of(stem);
    for (std::size_t k = 1; k <= events.size(); ++k) {
      recurring_event(entry, events[k - 1], uid_of(stem + "-" + std::to_string(k)), entry_uid);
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
};

}  // namespace

bool export_ics(ByteReader& reader, const IcsCalendar& calendar, const ExportReport& report,
                const std::function<void(std::string_view)>& sink) {
  if (!check_export_header(reader, report)) return false;
  CalendarWriter writer(calendar, sink);
  writer.begin(calendar);
  try {
    CrowdedDays crowded = read_dated_items(reader, calendar.range, report,
                                           [&](const DatedItem& item) { writer.dated(item); });
    const std::vector<RecurringEntry> entries = read_recurring_entries(reader, report);
    for (const RecurringEntry& entry : entries) {
      std::vector<Recurrence> events;
      if (crowded.empty()) {
        // The common case, worked out year by year.
        const OccurrenceYears years(entry.rule, calendar.range);
        if (!years.empty()) {
          events = describe_union(years.all, years.by_date_range, years.by_weekday_rule);
        }
      } else {
        // Days on which the list could pass its bound are worked out one by one.
        OccurrencesByRule days = occurrences_by_rule(entry.rule, calendar.range);
        keep_within_day_lists(days.by_date_range, crowded, report);
        keep_within_day_lists(days.by_weekday_rule, crowded, report);
        if (!days.by_date_range.empty() || !days.by_weekday_rule.empty()) {
          events = describe_union(days.by_date_range, days.by_weekday_rule);
        }
      }
      if (events.empty()) {
        report.left_out("the recurring entry at byte " + std::to_string(entry.offset) +
                        " falls on no day from " + iso_date(calendar.range.first) + " to " +
                        iso_date(calendar.range.last));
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
