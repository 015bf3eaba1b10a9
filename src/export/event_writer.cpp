#include "export/event_writer.h"

#include <cstdint>
#include <cstring>

#include "console/file_text.h"
#include "export/rule_text.h"
#include "time_zone/zone_files.h"

namespace doket {

namespace {

using namespace std::chrono;

std::string file_text(std::string_view text) {
  return render_file_text(text, TextRendering::utf8_glyphs);
}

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

// Copies text of 48 to 96 octets as two copies of 48 that overlap: each of a
// size known when compiling is a few moves, where one copy of a size known
// only at run time is a call, and this runs once for each timed entry.
char* put_48_to_96(char* at, const char* text, std::size_t size) {
  constexpr std::size_t piece = 48;
  std::memcpy(at, text, piece);
  std::memcpy(at + size - piece, text + size - piece, piece);
  return at + size;
}

}  // namespace

std::string event_duration(int minutes) { return "PT" + std::to_string(minutes) + "M"; }

EventWriter::EventWriter(sys_seconds stamp, int minutes, const CalendarZone* zone, IcsWriter& ics,
                         EventDestination& destination)
    : ics_(ics),
      destination_(destination),
      zone_(zone),
      start_name_(zone == nullptr ? std::string("DTSTART") : "DTSTART;TZID=" + zone->tzid),
      exdate_name_(zone == nullptr ? std::string("EXDATE") : "EXDATE;TZID=" + zone->tzid),
      stamp_(format_utc_date_time(stamp)),
      text_values_(file_text),
      duration_(event_duration(minutes)),
      entry_length_("\r\nDURATION:" + duration_ + "\r\n") {
  const auto put_stamp_run = [&](char* at) {
    at = put(at, uid_domain);
    at = put(at, stamp_name);
    return put_utc_date_time(at, stamp);
  };
  put(put_stamp_run(note_after_stem_.data()), note_start);
  // From "\r\nDTSTART:" to one with the longest TZID (zone_files.h).
  static_assert(stamp_run_octets + 10 >= 48 &&
                stamp_run_octets + 16 + max_zone_name_octets <= most_entry_after_stem_octets);
  const std::string start = "\r\n" + start_name_ + ":";
  put(put_stamp_run(entry_after_stem_.data()), start);
  entry_after_stem_size_ = stamp_run_octets + start.size();
  entry_after_stem_octets_ =
      entry_after_stem_size_ + date_octets + local_time_octets + entry_length_.size();
  entry_value_at_ =
      event_start.size() + uncounted_stem_octets + entry_after_stem_octets_ + summary_name.size();
}

// From the item into the writer's room, its UID, dates and text with no
// string of their own.
void EventWriter::dated(const DatedItem& item) {
  if (item.day != day_) {
    day_ = item.day;
    put_date(day_digits_.data(), year_month_day{item.day});
  }
  const std::size_t value_most = TextValueTable::most_per_byte * item.text.size();
  char* const begin =
      ics_.room(most_before_summary + IcsWriter::most_folded(summary_name.size() + value_most) +
                end_of_event.size());
  // The text is read once, for the UID's hash and SUMMARY's value together:
  // the value is written where it belongs when the stem has no count (all
  // but equal items of a record), and moved if it has one.
  char* value = begin + (item.is_note ? note_value_at : entry_value_at_);
  char* value_end = value;
  std::uint64_t hash = dated_hash_before_text(item);
  for (const char c : item.text) {
    hash = dated_hash_add(hash, c);
    value_end = text_values_.put(value_end, c);
  }
  char* at = put(begin, event_start);
  char* const stem = at;
  at = stems_.put_dated_stem(at, item, dated_hash_after_text(hash, item));
  if (const auto longer = static_cast<std::size_t>(at - stem) - uncounted_stem_octets; longer > 0) {
    std::memmove(value + longer, value, static_cast<std::size_t>(value_end - value));
    value += longer;
    value_end += longer;
  }
  // The UID is the stem and the domain that begins the run after it.
  const std::string_view uid(stem, static_cast<std::size_t>(at - stem) + uid_domain.size());
  if (item.is_note) {
    at = put(at, note_after_stem_);
    at = put(at, day_digits_);
    at = put(at, note_end);
    at = put_date(at, year_month_day{item.day + days{1}});
    at = put(at, note_is_transparent);
  } else {
    at = put_48_to_96(at, entry_after_stem_.data(), entry_after_stem_size_);
    at = put(at, day_digits_);
    at = put_local_time(at, item.hour, item.minute);
    at = put(at, entry_length_);
  }
  // SUMMARY's name ends where its value begins.
  char* const summary = at;
  at = put(at, summary_name) + (value_end - value);
  at = ics_.end_line_in_room(summary, at);
  at = put(at, end_of_event);
  ics_.commit(at);
  destination_.event_written(ics_, uid, {item.day, item.day});
}

void EventWriter::recurring(const RecurringEntry& entry, const std::vector<Recurrence>& events) {
  // A description by dates is written as an event for each of its days:
  // calcurse and ical2html read no RDATE, Outlook reads one only beside an
  // RRULE, and ical.js leaves out DTSTART's day of an RDATE list without one.
  std::size_t count = 0;
  for (const Recurrence& event : events) count += event.rule ? 1 : 1 + event.rdates.size();
  const std::string stem = stems_.recurring(entry);
  const std::string entry_uid = event_uid(stem);
  int k = 0;
  const auto write = [&](const Recurrence& event) {
    if (count == 1) {
      recurring_event(entry, event, entry_uid, {});
    } else {
      recurring_event(entry, event, event_uid(stem, ++k), entry_uid);
    }
  };
  for (const Recurrence& event : events) {
    if (event.rule) {
      write(event);
      continue;
    }
    write(Recurrence{.start = event.start, .until = event.start});
    for (const sys_days day : event.rdates) write(Recurrence{.start = day, .until = day});
  }
}

// part_of: the UID of the entry the event is one of, or empty when it is the
// entry's only event.
void EventWriter::recurring_event(const RecurringEntry& entry, const Recurrence& recurrence,
                                  const std::string& uid, std::string_view part_of) {
  const auto at = [&](sys_days day) {
    return format_local_date_time(year_month_day{day}, entry.hour, entry.minute);
  };
  const auto list = [&](std::string_view name, const std::vector<sys_days>& days) {
    std::vector<std::string> values;
    values.reserve(days.size());
    for (const sys_days day : days) values.push_back(at(day));
    ics_.list_property(name, values);
  };
  ics_.begin("VEVENT");
  ics_.property("UID", uid);
  ics_.property("DTSTAMP", stamp_);
  ics_.property(start_name_, at(recurrence.start));
  ics_.property("DURATION", duration_);
  if (recurrence.rule) {
    // In a zone, UNTIL is UTC (RFC 5545 3.3.10): the last occurrence's
    // latest reading.
    const std::string until = zone_ == nullptr
                                  ? at(recurrence.until)
                                  : format_utc_date_time(zone_->latest_instant_of(
                                        local_seconds{recurrence.until.time_since_epoch()} +
                                        hours{entry.hour} + minutes{entry.minute}));
    ics_.property("RRULE", rrule_value(*recurrence.rule, until));
    list(exdate_name_, recurrence.exdates);
  }
  if (!part_of.empty()) ics_.property("X-DOKET-ENTRY", part_of);
  ics_.text_property("SUMMARY", file_text(entry.text));
  ics_.end("VEVENT");
  destination_.event_written(ics_, uid, {recurrence.start, recurrence.until});
}

}  // namespace doket
