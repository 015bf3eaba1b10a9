#include "export/ics_export.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/file_text.h"
#include "export/ics_writer.h"
#include "export/occurrences_by_rule.h"
#include "export/range_reading.h"
#include "export/recurrence.h"
#include "export/rule_text.h"
#include "export/uid.h"
#include "export/version.h"
#include "schedule/occurrence_days.h"

namespace doket {

namespace {

using namespace std::chrono;

// Copies text to `at`; returns the end.
char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}
template <std::size_t n>
char* put(char* at, const std::array<char, n>& text) {
  std::memcpy(at, text.data(), n);
  return at + n;
}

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
  // of their own: every line but SUMMARY is short by its format (a UID of at
  // most max_stem_octets and its domain, dates).
  void dated(const DatedItem& item) {
    if (item.day != day_) {
      // A day's items come together: its date is worked out once.
      day_ = item.day;
      put_date(day_digits_.data(), year_month_day{item.day});
    }
    const std::size_t value_most = TextValueTable::most_per_byte * item.text.size();
    char* const begin =
        ics_.room(dated_lines_most_ + IcsWriter::most_folded(summary_name.size() + value_most) +
                  end_of_event.size());
    // The text is read once, for the UID's hash and SUMMARY's value
    // together: the value is written where it belongs when the stem has no
    // count (all but equal items of a record), and moved if it has one.
    char* value = begin + (item.is_note ? note_value_at_ : entry_value_at_);
    char* value_end = value;
    std::uint64_t hash = dated_hash_before_text(item);
    for (const char c : item.text) {
      hash = dated_hash_add(hash, c);
      value_end = text_values_.put(value_end, c);
    }
    char* at = put(begin, event_start);
    char* const stem = at;
    at = stems_.put_dated_stem(at, item, dated_hash_after_text(hash, item));
    if (const auto longer = static_cast<std::size_t>(at - stem) - uncounted_stem_octets;
        longer > 0) {
      std::memmove(value + longer, value, static_cast<std::size_t>(value_end - value));
      value += longer;
      value_end += longer;
    }
    if (events_ != nullptr) uid_ = event_uid(std::string_view(stem, at));
    if (item.is_note) {
      at = put(at, note_after_stem_);
      at = put(at, day_digits_);
      at = put(at, note_end);
      at = put_date(at, year_month_day{item.day + days{1}});
      at = put(at, note_is_transparent);
    } else {
      at = put(at, entry_after_stem_);
      at = put(at, day_digits_);
      at = put_local_time(at, item.hour, item.minute);
      at = put(at, entry_has_no_length);
    }
    // SUMMARY's name ends where its value begins.
    char* const summary = at;
    at = put(at, summary_name) + (value_end - value);
    at = ics_.end_line_in_room(summary, at);
    at = put(at, end_of_event);
    ics_.commit(at);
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
  // The fixed parts of a dated item's lines.
  static constexpr std::string_view event_start = "BEGIN:VEVENT\r\nUID:";
  static constexpr std::string_view note_end = "\r\nDTEND;VALUE=DATE:";
  static constexpr std::string_view note_is_transparent = "\r\nTRANSP:TRANSPARENT\r\n";
  // An appointment of the file has a start and no length.
  static constexpr std::string_view entry_has_no_length = "\r\nDURATION:PT0S\r\n";
  static constexpr std::string_view summary_name = "SUMMARY:";
  static constexpr std::string_view end_of_event = "END:VEVENT\r\n";
  // The most octets of a dated item's lines but SUMMARY: its fixed parts
  // (fewer than 100), the stem, and the longer of the two runs above.
  const std::size_t dated_lines_most_ = 100 + max_stem_octets + note_after_stem_.size();
  // Where SUMMARY's value begins, from BEGIN:VEVENT, when the stem has no
  // count: for a note, and for a timed entry.
  static constexpr std::size_t uncounted_stem_octets = 16;
  static constexpr std::size_t date_octets = 8;        // YYYYMMDD
  static constexpr std::size_t date_time_octets = 15;  // YYYYMMDDTHHMM00
  const std::size_t note_value_at_ = event_start.size() + uncounted_stem_octets +
                                     note_after_stem_.size() + date_octets + note_end.size() +
                                     date_octets + note_is_transparent.size() + summary_name.size();
  const std::size_t entry_value_at_ = event_start.size() + uncounted_stem_octets +
                                      entry_after_stem_.size() + date_time_octets +
                                      entry_has_no_length.size() + summary_name.size();
  const TextValueTable text_values_{file_text};
  UidStems stems_;
  const IcsEventSink* events_ = nullptr;
  sys_days day_{days{std::numeric_limits<int>::min()}};  // no day of a file
  std::array<char, 8> day_digits_{};                     // day_ as a DATE
};

// The calendar as a format of the reading: each item is written as it is
// read.
template <class Sink>
class CalendarOfRange final : public RangeVisitor {
 public:
  CalendarOfRange(const IcsCalendar& calendar, const Sink& sink, const FileReport& report)
      : calendar_(calendar), writer_(calendar, sink), report_(report) {}

  void begin() override { writer_.begin(calendar_); }

  void dated(const DatedItem& item) override { writer_.dated(item); }

  void recurring(const RecurringEntry& entry, DayRange range, DayListBound& bound) override {
    std::vector<Recurrence> events;
    bool falls_on_a_day = false;
    if (!bound.any_crowded()) {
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
      bound.keep_recurring(days.by_date_range, entry.offset);
      bound.keep_recurring(days.by_weekday_rule, entry.offset);
      if (!days.by_date_range.empty() || !days.by_weekday_rule.empty()) {
        events = describe_union(days.by_date_range, days.by_weekday_rule);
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

  void end(DayListBound& /*bound*/) override { writer_.end(); }

 private:
  const IcsCalendar& calendar_;
  CalendarWriter writer_;
  const FileReport& report_;
};

template <class Sink>
bool export_calendar(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                     const Sink& sink) {
  CalendarOfRange<Sink> visitor(calendar, sink, report);
  return read_range(reader,
                    {.range = calendar.range, .year_if_none_named = calendar.year_if_none_named},
                    report, visitor);
}

}  // namespace

bool export_ics(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                const std::function<void(std::string_view)>& sink) {
  return export_calendar(reader, calendar, report, sink);
}

bool export_ics_events(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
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
