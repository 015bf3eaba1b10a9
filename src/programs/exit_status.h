// doket's exit statuses.
#pragma once

namespace doket {

enum ExitStatus : int {
  exit_ok = 0,
  exit_usage = 1,         // no file named: the usage screen was shown
  exit_bad_file = 2,      // not an appointment file, or a damaged one
  exit_write_error = 3,   // standard output could not be written
  exit_no_resources = 4,  // out of memory, or the clock cannot be read
  exit_not_opened = 255,
};

}  // namespace doket
