// The agenda: for each day of a range that has anything, a line with the
// weekday and the ISO date ("Tuesday 2026-12-22"), the day's notes, then the
// day's appointments exactly as doket lists them (sorted by time, in
// 12-hour form, texts cut to 39 characters, rendered as the console asks);
// an empty line between days. No paging and no screen clearing.
#pragma once

#include "appointment_file/byte_reader.h"
#include "console/console.h"
#include "export/export_options.h"
#include "export/file_reading.h"

namespace doket {

// Reads the file from its start and prints the agenda of `range`. Returns
// false, having printed nothing, when the header is not an appointment
// file's. A fault that ends the reading early is reported, and the agenda
// shows what was read before it.
bool print_agenda(ByteReader& reader, DayRange range, const ExportReport& report,
                  Console& console);

}  // namespace doket
