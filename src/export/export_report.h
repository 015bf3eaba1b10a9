// Where an export says what it met while reading a file.
#pragma once

#include <functional>

#include "appointment_file/file_error.h"
#include "export/left_out.h"
#include "schedule/day_list.h"

namespace doket {

// Where an export says what it met.
struct ExportReport {
  // A fault of the file: damage, or a header that is not an appointment
  // file's.
  std::function<void(const FileError&)> fault;
  // A day whose appointments pass doket's bound on one day's list: the
  // file may be sound, but the day is exported as doket lists it.
  std::function<void(const DayListFull&)> day_list_full;
  // An item left out for its date or time, and why.
  std::function<void(const LeftOut&)> left_out;
};

}  // namespace doket
