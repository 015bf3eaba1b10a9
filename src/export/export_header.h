// The header check as an export makes it: reported, not thrown.
#pragma once

#include "appointment_file/byte_reader.h"
#include "schedule/file_report.h"

namespace doket {

// Checks the header; false (reported) when it is not an appointment file's.
bool check_export_header(ByteReader& reader, const FileReport& report);

}  // namespace doket
