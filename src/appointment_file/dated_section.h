// The dated section: day records one after another, up to the end marker.
//
// Day record (offsets from its start):
//   0       4     record length R, signed, these four bytes included
//   4       2     day block length D, counts itself and all up to the end of
//                 the note; 9 when there is no note
//   6       1     year, counted from 1900
//   7       1     month
//   8       1     day; FEh marks the end marker, after whose day byte the
//                 recurring section begins
//   9       4     not looked at
//   13      D-9   day note, NUL-terminated (only when D > 9)
//   4+D     2     entry block length E (read only when the remainder below
//                 is not 0 and the record has room for it)
//   6+D     2     entry count N, signed (read only when E > 2)
//   8+D     ...   N dated entries; the rest of the record up to R is skipped
//
// Dated entry: flags; one byte when flags has 01h; one byte when it has 10h;
// hour; minute; two bytes when flags has 80h; a NUL-terminated text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "appointment_file/byte_reader.h"
#include "appointment_file/date_bytes.h"
#include "appointment_file/file_error.h"

namespace doket {

// Where the scans report a fault that cost only part of the file: the scan
// goes on after it.
using DamageReport = std::function<void(const FileError&)>;

struct DatedEntry {
  std::int8_t hour = 0;    // 0 to 23 in a sound file
  std::int8_t minute = 0;  // 0 to 59 in a sound file
  // Never empty; cut to the scan's text limit. It lies in the scan's read
  // buffer, or in a string of the scan's: it lasts while the visitor is
  // called with the entry.
  std::string_view text;
  std::uint64_t offset = 0;  // where the entry starts in the file
  int place = 0;             // among the record's entries, from 1, those without text counted
};

// What a scan of the dated section does with the records it meets.
class DayRecordVisitor {
 public:
  virtual ~DayRecordVisitor() = default;
  // Whether the record for `date`, which starts at record_offset, is to be
  // read; the others are skipped by their length, unread. Never asked of the
  // end marker.
  virtual bool wants(DateBytes date, std::uint64_t record_offset) = 0;
  // The note of a record that has one (D > 9), up to its first NUL.
  virtual void note(DateBytes date, std::string_view note, std::uint64_t record_offset) = 0;
  // Each entry of the record with a text that is not empty, in file order.
  virtual void entry(DateBytes date, const DatedEntry& entry) = 0;
  // A fault inside a record whose length could be trusted: the rest of that
  // record was skipped, and the scan goes on at its end.
  virtual void damaged(const FileError& fault) = 0;
};

// Walks the day records from the reader's position to the end marker and
// leaves the reader just after the marker's day byte. A record the visitor
// wants is read; a fault inside it (a field past R, D below 9) costs only
// the rest of that record. Texts are cut to `text_limit` characters.
// Throws FileError where the scan cannot go on: the file ends before the
// end marker, or a record's length is below 9 (negative included) or leads
// past the end of the file.
void scan_dated_section(ByteReader& reader, DayRecordVisitor& visitor, std::size_t text_limit);

}  // namespace doket
