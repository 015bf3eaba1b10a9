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
//                 is not 0)
//   6+D     2     entry count N, signed (read only when E > 2)
//   8+D     ...   N dated entries; the rest of the record up to R is skipped
//
// Dated entry: flags; one byte when flags has 01h; one byte when it has 10h;
// hour; minute; two bytes when flags has 80h; a NUL-terminated text.
#pragma once

#include "appointment_file/byte_reader.h"
#include "console/console.h"
#include "schedule/day_list.h"
#include "schedule/today.h"

namespace doket {

// Walks the day records from the reader's position to the end marker and
// leaves the reader just after the marker's day byte. Records for other days
// are skipped by their length; today's records have their notes printed
// and their timed entries appended to `list`, in file order.
// Throws FileError (damaged) where the file ends early or a length cannot
// be followed; what was printed and appended before stays.
void scan_dated_section(ByteReader& reader, const Today& today, DayList& list,
                        Console& console);

}  // namespace doket
