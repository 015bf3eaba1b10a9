// Where an export says what it met while reading a file.
#pragma once

#include <functional>

#include "appointment_file/file_error.h"
#include "export/left_out.h"

namespace doket {

// Where an export says what it met.
struct ExportReport {
  // A fault of the file: damage, or a header that is not an appointment
  // file's.
  std::function<void(const FileError&)> fault;
  // An item left out for its date or time, and why.
  std::function<void(const LeftOut&)> left_out;
};

}  // namespace doket
