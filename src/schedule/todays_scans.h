// The scans of the file for one day: what doket lists today.
#pragma once

#include "appointment_file/byte_reader.h"
#include "appointment_file/dated_section.h"
#include "console/console.h"
#include "schedule/day_list.h"
#include "schedule/today.h"

namespace doket {

// The scan for one day: today's notes are printed, each on a line of its
// own, and today's timed entries appended to `list`, texts cut to
// max_text_length.
void scan_dated_section(ByteReader& reader, const Today& today, DayList& list, Console& console,
                        const DamageReport& report);

// Appends each entry whose rule matches today and whose text is not empty,
// texts cut to max_text_length.
void scan_recurring_section(ByteReader& reader, const Today& today, DayList& list);

}  // namespace doket
