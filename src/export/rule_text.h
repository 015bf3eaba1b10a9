// A RecurrenceRule as the text of an RFC 5545 RRULE value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "export/recurrence_rule.h"

namespace doket {

// The RRULE value without UNTIL, such as "FREQ=WEEKLY;BYDAY=MO,WE".
std::string rule_text(const RecurrenceRule& rule);

// rule_text(rule).size(), without writing the text: what choosing between
// rules needs.
std::size_t rule_text_length(const RecurrenceRule& rule);

// The RRULE value: rule_text(rule), then ";UNTIL=" and until_value. RFC 5545
// wants UNTIL in DTSTART's value type: a DATE when DTSTART is one, a floating
// DATE-TIME when DTSTART is floating (at DTSTART's time, so that the last day
// is in).
std::string rrule_value(const RecurrenceRule& rule, std::string_view until_value);

}  // namespace doket
