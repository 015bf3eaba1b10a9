// The header at the start of an appointment file.
//
//   offset  size  field
//   0       4     record length (not looked at)
//   4       2     block length (not looked at)
//   6       1     year, must be 0
//   7       1     month, must be 0
//   8       1     day, must be 0
//   9       1     lead byte, must be 0
//   10      2     date block length L1, counts itself; when above 2, three
//                 date bytes follow (not looked at)
//   12/15   2     signature length L2, counts itself
//   14/17   L2-2  signature; its text up to the first NUL must be
//                 "CALENDAR 3/87"
//   ...     4     not looked at; the first day record follows
#pragma once

#include "appointment_file/byte_reader.h"

namespace doket {

// Reads the header from the start of the file and leaves the reader at the
// first day record. Throws FileError (not_appointment_file) when the header is
// not that of an appointment file, the file ending inside it included.
void check_header(ByteReader& reader);

}  // namespace doket
