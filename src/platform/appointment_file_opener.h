// Opening the appointment file named on the command line.
#pragma once

#include <memory>

#include "platform/byte_source.h"

namespace doket {

// Opens path, as typed, for reading in binary mode. Returns nullptr when it
// cannot be opened. A path that opens but cannot be read as a file shows as
// failed() from the first read on.
std::unique_ptr<ByteSource> open_appointment_file(const char* path);

}  // namespace doket
