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

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appointment_file/byte_reader.h"
#include "appointment_file/file_error.h"
#include "appointment_file/recurring_section.h"
#include "export/export_options.h"
#include "export/left_out.h"
#include "export/recurrence.h"

namespace doket {

// Where an export says what it met.
struct ExportReport {
  // A fault of the file: damage, or a header that is not an appointment
  // file's.
  std::function<void(const FileError&)> fault;
  // An item left out for its date or time, and why.
  std::function<void(const LeftOut&)> left_out;
};

// A note or a timed entry of the dated section, for one day.
struct DatedItem {
  std::chrono::sys_days day;
  bool is_note = false;
  std::int8_t hour = 0;  // entries: 0 to 23
  std::int8_t minute = 0;  // entries: 0 to 59
  std::string_view text;   // whole, up to its NUL; never empty
  // Where it stands: the n-th record for its day (from 0), and the item's
  // place in that record (the note 0, entries from 1, counting the entries
  // that are left out).
  int record_of_day = 0;
  int place_in_record = 0;
  std::uint64_t offset = 0;  // of the entry, or of the record for a note
};

// Checks the header; false (reported) when it is not an appointment file's.
bool check_export_header(ByteReader& reader, const ExportReport& report);

// Days whose dated entries come so near doket's bound on one day's list
// (DayList::max_entries) that recurring entries could pass it, with the
// number of entries each holds so far.
using CrowdedDays = std::map<std::chrono::sys_days, std::size_t>;

// What the walk of the dated section found besides its items.
struct DatedReading {
  CrowdedDays crowded;
  // The earliest year of a record for a real day, in the range or not.
  std::optional<std::chrono::year> earliest_year;
};

// After the header: walks the dated section, handing each item of a day in
// `range` to `each`, in file order; entries past doket's bound on one day
// are left out and reported, as doket leaves them out. Throws FileError
// when the scan cannot go on; faults that cost only a record are reported
// and the walk goes on.
DatedReading read_dated_items(ByteReader& reader, DayRange range, const ExportReport& report,
                             const std::function<void(const DatedItem&)>& each);

// Leaves out the days on which a recurring entry would pass doket's bound
// on one day's list, counting it on the others; reports each day it
// leaves out.
void keep_within_day_lists(std::vector<std::chrono::sys_days>& days, CrowdedDays& crowded,
                           const ExportReport& report);

// After read_dated_items: the recurring entries that can show, texts whole,
// in file order, each with its place in the section. When the section ends early, the fault is reported and the
// entries read before it are returned, as doket lists them.
std::vector<RecurringEntry> read_recurring_entries(ByteReader& reader, const ExportReport& report);

// The days of `range` on which doket lists an entry with this rule (as
// occurrence_days has them), apart by the rule that lets each through: the
// date-range rule, or else the weekday rule. No day is in both.
struct OccurrencesByRule {
  std::vector<std::chrono::sys_days> by_date_range;
  std::vector<std::chrono::sys_days> by_weekday_rule;
};
OccurrencesByRule occurrences_by_rule(const RecurringRule& rule, DayRange range);

// The same days year by year, for describe_union: all of them, and those of
// each rule. The range lies within file_days. Takes time in the years of
// the range, not its days.
class OccurrenceYears {
 public:
  OccurrenceYears(const RecurringRule& rule, DayRange range);
  OccurrenceYears(const OccurrenceYears&) = delete;
  OccurrenceYears& operator=(const OccurrenceYears&) = delete;

  // Whether the rule matches no day of the range.
  [[nodiscard]] bool empty() const;

  std::vector<YearOfDays> all;
  std::vector<YearOfDays> by_date_range;
  std::vector<YearOfDays> by_weekday_rule;

 private:
  using Months = std::array<std::uint32_t, 12>;
  struct Masks {
    Months all{};
    Months by_date_range{};
    Months by_weekday_rule{};
  };
  // These months, or no_days_ when they hold no day: years without days
  // share one, so that a look for days passes over them fast.
  const Months* or_shared(const Months& months) const;

  std::deque<Masks> masks_;  // never moves what the years point to
  Months no_days_{};
};

}  // namespace doket
