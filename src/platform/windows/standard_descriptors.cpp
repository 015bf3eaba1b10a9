// Descriptors 0 to 2 on Windows: doket opens its files as handles of their
// own, never as C library descriptors, so a missing standard handle can
// take no file's place. A process started without a usable standard output
// handle has it remembered: what went to it is reported lost.
#include <windows.h>

#include "console/output_error.h"
#include "platform/process.h"
#include "platform/windows/system_message.h"

namespace doket {

namespace {

// Set once, by open_standard_descriptors(), before anything is written.
bool output_was_closed = false;

// No handle at all, or one that names nothing (closed before the start).
bool is_closed(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  SetLastError(ERROR_SUCCESS);
  return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE;
}

}  // namespace

bool open_standard_descriptors() {
  output_was_closed = is_closed(GetStdHandle(STD_OUTPUT_HANDLE));
  return true;
}

bool standard_output_was_closed() { return output_was_closed; }

void check_standard_output_open() {
  if (output_was_closed) throw OutputError(system_message(ERROR_INVALID_HANDLE));
}

}  // namespace doket
