// The VEVENTs of an export, whatever carries them: one calendar on a
// stream, or a vdir's files of one UID each.
//
// A timed entry is a VEVENT at the file's local time, floating (the file's
// times belong to no known time zone) or in the calendar's zone, that lasts the minutes asked for
// (DURATION:PT1M by default: the file gives a start, not a length, and a
// calendar refuses an event of no length, or shows it as a range); a day
// note an all-day, transparent VEVENT; a recurring entry one VEVENT or more
// whose occurrences are exactly the days doket lists it on, each an RRULE
// (with EXDATEs) or a single day, never an RDATE list (export/recurrence.h).
// SUMMARY is the item's text whole, converted from code page 437 to UTF-8 as
// doket shows it; UID says what the item is (export/uid.h); DTSTAMP is the
// same for every event.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "appointment_file/recurring_section.h"
#include "export/calendar_zone.h"
#include "export/dated_reading.h"
#include "export/ics_writer.h"
#include "export/recurrence.h"
#include "export/uid.h"
#include "schedule/day_range.h"

namespace doket {

// The longest a timed event may be made to last: a day.
inline constexpr int max_event_minutes = 24 * 60;

// DURATION's value for that many minutes (1 to max_event_minutes): "PT1M".
std::string event_duration(int minutes);

// Where each event goes once it is written.
class EventDestination {
 public:
  virtual ~EventDestination() = default;
  // The event has just been written to `ics`, whole, from BEGIN:VEVENT to
  // END:VEVENT, after everything written to it before; `uid` is its UID and
  // lasts until the next call on `ics`; `days` holds the days of its
  // occurrences, from the first to the last.
  virtual void event_written(IcsWriter& ics, std::string_view uid, DayRange days) = 0;
};

// Writes each event of an export to one IcsWriter, and tells a destination
// of it.
class EventWriter {
 public:
  // stamp: every event's DTSTAMP; minutes: every timed event's length, from
  // 1 to max_event_minutes; zone: the zone of every timed event's times,
  // null for floating times.
  EventWriter(std::chrono::sys_seconds stamp, int minutes, const CalendarZone* zone, IcsWriter& ics,
              EventDestination& destination);

  // A note or a timed entry as one event. Items come in file order: that is
  // how their UIDs are counted.
  void dated(const DatedItem& item);

  // A recurring entry as the events that describe its days: each with a
  // rule as one event, each of dates as an event for its start and one for
  // each of its rdates. Its UID names one event; the events of an entry that
  // takes several carry its stem with "-k" for the k-th, from 1, and say
  // whose they are (X-DOKET-ENTRY).
  void recurring(const RecurringEntry& entry, const std::vector<Recurrence>& events);

 private:
  void recurring_event(const RecurringEntry& entry, const Recurrence& recurrence,
                       const std::string& uid, std::string_view part_of);

  IcsWriter& ics_;
  EventDestination& destination_;
  const CalendarZone* zone_;
  // DTSTART's and EXDATE's names with the zone's TZID, or without one.
  const std::string start_name_;
  const std::string exdate_name_;
  const std::string stamp_;  // DTSTAMP's value
  UidStems stems_;
  const TextValueTable text_values_;

  // A dated item's lines are written in place, of fixed parts and of values
  // of fixed lengths but for the stem and SUMMARY's:
  //   BEGIN:VEVENT, UID:<stem>@doket-export, DTSTAMP:<stamp>,
  //   a note   DTSTART;VALUE=DATE:<day>, DTEND;VALUE=DATE:<next day>,
  //            TRANSP:TRANSPARENT
  //   an entry DTSTART[;TZID=<zone>]:<day>T<time>, DURATION:PT<minutes>M
  //   SUMMARY:<text>, END:VEVENT
  // Every line but SUMMARY is short by its format: none is folded.
  static constexpr std::string_view event_start = "BEGIN:VEVENT\r\nUID:";
  static constexpr std::string_view stamp_name = "\r\nDTSTAMP:";
  static constexpr std::string_view note_start = "\r\nDTSTART;VALUE=DATE:";
  static constexpr std::string_view note_end = "\r\nDTEND;VALUE=DATE:";
  static constexpr std::string_view note_is_transparent = "\r\nTRANSP:TRANSPARENT\r\n";
  static constexpr std::string_view summary_name = "SUMMARY:";
  static constexpr std::string_view end_of_event = "END:VEVENT\r\n";

  // From the end of the stem to DTSTART's value: the UID's domain, DTSTAMP
  // and DTSTART's name (with the zone's TZID for an entry), the same for
  // every note and for every entry, made once, as are the lengths that
  // follow from them.
  static constexpr std::size_t stamp_run_octets =
      uid_domain.size() + stamp_name.size() + utc_date_time_octets;
  std::array<char, stamp_run_octets + note_start.size()> note_after_stem_{};
  // An entry's, with DTSTART's name and TZID, of 48 to 96 octets (the
  // longest TZID's), copied as two fixed pieces.
  static constexpr std::size_t most_entry_after_stem_octets = 96;
  std::array<char, most_entry_after_stem_octets> entry_after_stem_{};
  std::size_t entry_after_stem_size_ = 0;
  // From the end of the stem to SUMMARY.
  static constexpr std::size_t note_after_stem_octets = stamp_run_octets + note_start.size() +
                                                        date_octets + note_end.size() +
                                                        date_octets + note_is_transparent.size();
  // An entry's length: DURATION's value, and its line as a dated entry's
  // lines hold it, "\r\nDURATION:PT<minutes>M\r\n", of at most four digits.
  const std::string duration_;
  const std::string entry_length_;
  static constexpr std::size_t most_entry_length_octets =
      std::string_view("\r\nDURATION:PTM\r\n").size() + 4;
  std::size_t entry_after_stem_octets_ = 0;
  // Where SUMMARY's value begins, from BEGIN:VEVENT, when the stem has no
  // count: for a note, and for a timed entry.
  static constexpr std::size_t note_value_at =
      event_start.size() + uncounted_stem_octets + note_after_stem_octets + summary_name.size();
  std::size_t entry_value_at_ = 0;
  // The most octets of a dated item's lines before SUMMARY: the stem and
  // the TZID the longest.
  static constexpr std::size_t most_before_summary =
      event_start.size() + max_stem_octets +
      std::max(note_after_stem_octets, most_entry_after_stem_octets + date_octets +
                                           local_time_octets + most_entry_length_octets);

  // The day of the items being written (a day's items come together), and
  // its DATE value, worked out once.
  std::chrono::sys_days day_{std::chrono::days{std::numeric_limits<int>::min()}};
  std::array<char, date_octets> day_digits_{};
};

}  // namespace doket
