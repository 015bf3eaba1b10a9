// What tests give a reading as its report.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/file_text.h"
#include "console/path_text.h"
#include "schedule/file_report.h"

namespace doket::testing {

// For a file that is sound and within every bound: a fault or a full day
// fails the test; items left out for their date or time are let pass.
inline FileReport sound_file_report() {
  return {.fault = [](const FileError& fault) { ADD_FAILURE() << fault.what(); },
          .day_list_full = [](const DayListFull& full) { ADD_FAILURE() << full.message(); },
          .left_out = [](const LeftOut&) {}};
}

// Says nothing of anything.
inline FileReport quiet_report() {
  return {.fault = [](const FileError&) {},
          .day_list_full = [](const DayListFull&) {},
          .left_out = [](const LeftOut&) {}};
}

// The line an item left out is told by, its text shown as UTF-8.
inline std::string left_out_reason(const LeftOut& item) {
  return left_out_line(item, render_path(render_file_text(item.text, TextRendering::utf8_glyphs),
                                         TextRendering::utf8_glyphs));
}

}  // namespace doket::testing
