// The agenda as one JSON (RFC 8259) document, for scripts and status bars:
// the same days, notes, times and texts as the text agenda, in UTF-8.
//
//   {"file":"personal.app","from":"2026-12-22","to":"2026-12-28","days":[
//   {"date":"2026-12-22","weekday":"Tuesday","notes":["Figures due"],
//    "appointments":[{"time":"09:30","text":"Team meeting"}]},
//   ...
//   ]}
//
// A day is one line, in date order; a day with nothing is left out unless
// every day is asked for. "time" is the appointment's hour and minute in
// 24-hour form, each of two digits at least ("14:15"); a damaged file may
// give a time outside 00:00 to 23:59, written as its numbers ("25:00",
// "-3:07"). Texts are converted from code page 437 to UTF-8 as the text
// agenda shows them (control bytes as the PC's glyphs, tab as \t), an
// appointment's cut to 39 characters as doket cuts it. doc/agenda.schema.json
// is the document's JSON Schema.
//
// Asked for a zone, the document names it ("time_zone":"Europe/Berlin"
// after "to") and each appointment has its UTC offset on its day in that
// zone ("utc_offset":"+01:00", after "time"), as RFC 5545 reads the local
// time: in a repeated hour the first of the two, in a skipped hour the
// offset before the gap.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "appointment_file/byte_reader.h"
#include "export/calendar_zone.h"
#include "schedule/day_range.h"
#include "schedule/file_report.h"

namespace doket {

struct JsonAgenda {
  std::string file;                    // "file": the appointment file, UTF-8
  DayRange range;                      // "from" and "to"
  bool every_day = false;              // a day with nothing is in "days" too
  const CalendarZone* zone = nullptr;  // null: times with no offset
};

// Reads the file from its start and writes the document to `sink`, each day
// as soon as it is complete, in pieces of a day's line or less: memory
// bounded as the text agenda's. Returns false, having written nothing, when
// the header is not an appointment file's. A fault that ends the reading
// early is reported, and the document is closed after what was read.
bool export_json_agenda(ByteReader& reader, const JsonAgenda& agenda, const FileReport& report,
                        const std::function<void(std::string_view)>& sink);

}  // namespace doket
