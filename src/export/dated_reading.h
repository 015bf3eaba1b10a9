// What an export reads of an appointment file: the same header check and
// scans as doket, over a range of days instead of one.
//
// An item occurs on a day exactly when doket, run on that day, would list or
// print it: records for days that are no real day (month 13, 30 February)
// are never today, so they are left out unread; entries with an empty text
// and empty notes show nothing; times outside 00:00 to 23:59 can be no
// calendar's and are left out. Each item left out for its date or time is
// reported, without counting as damage.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "appointment_file/byte_reader.h"
#include "export/day_list_bound.h"
#include "schedule/day_range.h"
#include "schedule/file_report.h"

namespace doket {

// A note or a timed entry of the dated section, for one day.
struct DatedItem {
  std::chrono::sys_days day;
  bool is_note = false;
  // An entry's time as the file gives it: a time of day, or not (25:00,
  // say), which doket lists as it is and a calendar cannot hold.
  std::int8_t hour = 0;
  std::int8_t minute = 0;
  std::string_view text;  // whole, up to its NUL; never empty
  // Where it stands: the n-th record for its day (from 0), and the item's
  // place in that record (the note 0, entries from 1, counting the entries
  // that are left out).
  int record_of_day = 0;
  int place_in_record = 0;
  std::uint64_t offset = 0;  // of the entry, or of the record for a note
};

// Where the dated section's items go, one by one.
class DatedItemVisitor {
 public:
  virtual ~DatedItemVisitor() = default;
  // Each note and entry of a day in the range, in file order.
  virtual void dated(const DatedItem& item) = 0;
};

// After the header: walks the dated section, handing each item of a day in
// `range` to `visitor`, in file order; entries past doket's bound on one day
// are left out by `bound`, as doket leaves them out. Returns the earliest
// year of a record for a real day, in the range or not. Throws FileError
// when the scan cannot go on; faults that cost only a record are reported
// and the walk goes on.
std::optional<std::chrono::year> read_dated_items(ByteReader& reader, DayRange range,
                                                  DayListBound& bound, const FileReport& report,
                                                  DatedItemVisitor& visitor);

// From the file's start: the earliest year read_dated_items would return,
// every record skipped unread but for its date, nothing reported. nullopt
// when the header is no appointment file's, or the scan cannot go on; a
// year of nullopt when the dated section has no record for a real day.
std::optional<std::optional<std::chrono::year>> scan_earliest_dated_year(ByteReader& reader);

}  // namespace doket
