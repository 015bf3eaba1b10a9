// One reading of an appointment file for every format of doket-export: the
// header, the dated items of a range, then the recurring entries, handed in
// that order to the format's visitor. The file is read once, forward;
// faults and items left out are told to the report as they are met, and
// doket's bound on one day's list has one owner, the reading's
// DayListBound.
#pragma once

#include <chrono>
#include <optional>

#include "appointment_file/byte_reader.h"
#include "appointment_file/recurring_section.h"
#include "export/dated_reading.h"
#include "export/day_list_bound.h"
#include "schedule/day_range.h"
#include "schedule/file_report.h"

namespace doket {

// The days a format asks for.
struct RangeRequest {
  DayRange range;
  // When set, the recurring entries' days begin on 1 January of the
  // earliest year that the dated section names, whatever range.first says:
  // of this year (the value) when the section names none, of range.last's
  // when that is earlier. Every dated item of range.last's year or before
  // is handed on.
  std::optional<std::chrono::year> year_if_none_named;
};

// What a format makes of the file, told in the order it is read.
class RangeVisitor : public DatedItemVisitor {
 public:
  // Once the header is an appointment file's, before any item.
  virtual void begin() {}

  // dated(item): each note and timed entry of a day in the range, in file
  // order.

  // Each recurring entry that can show, in file order, after every dated
  // item: `range` the days to find its own in, `bound` what decides whether
  // it goes on a crowded day.
  virtual void recurring(const RecurringEntry& entry, DayRange range, DayListBound& bound) = 0;

  // After the last item, also when a fault ended the reading early; a
  // format that places recurring entries on days only now asks `bound`.
  virtual void end(DayListBound& bound) = 0;
};

// Reads the file from its start. Returns false, having told the visitor
// nothing, when the header is not an appointment file's (reported as a
// fault). A fault that ends the reading early is reported, and the visitor
// has what was read before it, then end().
bool read_range(ByteReader& reader, const RangeRequest& request, const FileReport& report,
                RangeVisitor& visitor);

}  // namespace doket
