// The appointment file as one iCalendar (RFC 5545) calendar: a VCALENDAR
// with a VEVENT for each item, as export/event_writer.h writes them. UIDs
// say what an item is (export/uid.h), so that a later export of the same
// file, or of the file edited, updates the events instead of adding them
// again. DTSTAMP is the file's modification time: two exports of the same
// file are byte for byte the same.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "appointment_file/byte_reader.h"
#include "export/calendar_zone.h"
#include "export/export_options.h"
#include "schedule/file_report.h"

namespace doket {

struct IcsCalendar {
  std::string name;                // X-WR-CALNAME, UTF-8
  std::chrono::sys_seconds stamp;  // DTSTAMP of every event
  DayRange range;
  // When set, the range begins on 1 January of the earliest year that the
  // dated section names, whatever range.first says: of this year (the
  // value) when the section names none, of range.last's when that is
  // earlier.
  std::optional<std::chrono::year> year_if_none_named;
  int event_minutes = 1;  // each timed event's length
  // The zone of the timed events' times, null for floating times; the
  // calendar then carries its VTIMEZONE for the days it holds.
  const CalendarZone* zone = nullptr;
  // With year_if_none_named: the earliest year of the file's dated records
  // (scan_earliest_dated_year), when the file could be read for it before
  // the export; the VTIMEZONE then begins with the calendar's first year,
  // else with 1900.
  std::optional<std::optional<std::chrono::year>> earliest_dated_year;
};

// The days a calendar's VTIMEZONE covers: the range, which begins as the
// reading will begin it when the earliest year is known, else with 1900.
DayRange zone_days(const IcsCalendar& calendar);

// Reads the file from its start and writes the calendar to `sink`, as it
// reads. Returns false, having written nothing, when the header is not an
// appointment file's. A fault that ends the reading early is reported and
// the calendar is closed after what was read. Faults go to `report`.
bool export_ics(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                const std::function<void(std::string_view)>& sink);

// Where export_ics_events hands the calendar's events: each VEVENT whole, as
// folded content lines from BEGIN:VEVENT to END:VEVENT, with its UID. Several
// VEVENTs may share a UID.
// `days` holds the days of its occurrences.
using IcsEventSink =
    std::function<void(std::string_view uid, std::string_view vevent, DayRange days)>;

// The events export_ics writes, the same bytes in the same order, one at a
// time and without the VCALENDAR around them; `begun`, when given, is
// called once the header is an appointment file's, before any event.
// Returns false, having handed on nothing, when it is not.
bool export_ics_events(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                       const IcsEventSink& sink, const std::function<void()>& begun = {});

// The calendar's VTIMEZONE for `days`, as content lines; empty for floating
// times.
std::string vtimezone_of(const IcsCalendar& calendar, DayRange days);

// A calendar of its own (VERSION, PRODID, CALSCALE) around VEVENTs as
// export_ics_events hands them on, after `vtimezone` (vtimezone_of's).
std::string ics_calendar_of(std::string_view vevents, std::string_view vtimezone = {});

}  // namespace doket
