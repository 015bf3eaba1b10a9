// Where a run of either program says what it met in the appointment file.
#pragma once

#include <functional>

#include "appointment_file/file_error.h"
#include "schedule/day_list.h"
#include "schedule/left_out.h"

namespace doket {

struct FileReport {
  // Each fault of the file, in the order found: a header that is not an
  // appointment file's, each record that is damaged inside, and the fault
  // that ended the reading early.
  std::function<void(const FileError&)> fault;
  // A day whose appointments pass doket's bound on one day's list: the file
  // may be sound, but the day shows what doket lists.
  std::function<void(const DayListFull&)> day_list_full;
  // An item an export leaves out for its date or time, and why. doket lists
  // every item and never calls it.
  std::function<void(const LeftOut&)> left_out;
};

}  // namespace doket
