// A zone as an iCalendar VTIMEZONE (RFC 5545 3.6.5) for the days of an
// export: an observance for the local time in effect as the days begin, one
// dated observance (STANDARD or DAYLIGHT, DTSTART the local time before the
// change) for each change of the zone among them, and, for the years where
// the zone's current rule gives every change, one observance with a yearly
// RRULE for each of the rule's two changes in place of their dated ones.
// A rule whose changes an RRULE cannot say (a day counted through the year,
// or a time before midnight or past the day's end) is written as dated
// observances to the last day.
#pragma once

#include "export/calendar_zone.h"
#include "export/ics_writer.h"
#include "schedule/day_range.h"

namespace doket {

void write_vtimezone(IcsWriter& ics, const CalendarZone& zone, DayRange days);

}  // namespace doket
