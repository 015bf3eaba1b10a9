/*
 * Turns the FileError that check_header throws into one call of report.fault and a false result.
 */
#include "export/export_header.h"

#include "appointment_file/header.h"

namespace doket {

bool check_export_header(ByteReader& reader, const FileReport& report) {
  try {
    check_header(reader);
  } catch (const FileError& rejection) {
    report.fault(rejection);
    return false;
  }
  return true;
}

}  // namespace doket
