// iCalendar (RFC 5545) output.
//
// A content line is NAME[;PARAM=...]:VALUE. It is written as physical lines
// of at most 75 octets each, not counting the CR LF that ends every one; a
// continuation line begins with one space, which counts in its 75. A fold
// falls between UTF-8 characters, never inside one. TEXT values are UTF-8
// with backslash, semicolon and comma escaped by a backslash and a line feed
// written as "\n".
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace doket {

// The longest physical line, in octets, its CR LF not counted.
constexpr std::size_t max_line_octets = 75;

// The most values written in one list property. libical reads only the first
// 500 values of a line.
constexpr std::size_t max_list_values = 100;

// The TEXT value that reads back as text.
std::string escape_text(std::string_view text);

// The content line as physical lines, each ended with CR LF. Text that is not
// UTF-8 is folded at 75 octets wherever that falls.
std::string fold_content_line(std::string_view line);

// A DATE value: "YYYYMMDD".
std::string format_date(std::chrono::year_month_day date);

// A floating DATE-TIME, the same wall-clock time in every zone:
// "YYYYMMDDTHHMM00".
std::string format_local_date_time(std::chrono::year_month_day date, int hour, int minute);

// A UTC DATE-TIME: "YYYYMMDDTHHMMSSZ". A time outside the years 1 to 9999
// is written as the epoch, 19700101T000000Z.
std::string format_utc_date_time(std::chrono::sys_seconds time);

// Writes content lines, folded, to a sink. They are gathered and handed on
// in chunks of whole content lines, each with all its physical lines and
// their CR LFs: when enough have gathered, and at flush(). Components are
// not checked for nesting; BEGIN and END are written as asked.
class IcsWriter {
 public:
  using Sink = std::function<void(std::string_view)>;

  explicit IcsWriter(Sink sink);

  void begin(std::string_view component);  // BEGIN:component
  void end(std::string_view component);    // END:component

  // name_and_params:raw_value, the value written as it is.
  void property(std::string_view name_and_params, std::string_view raw_value);

  // name_and_params:value, where value is text escaped as a TEXT value.
  void text_property(std::string_view name_and_params, std::string_view text);

  // name_and_params:values, comma-separated, for a property that may hold a
  // list (EXDATE, RDATE): as many lines as it takes for no line to hold more
  // than max_list_values. Nothing for no values.
  void list_property(std::string_view name_and_params, std::span<const std::string> values);

  // Hands everything written so far to the sink.
  void flush();

 private:
  Sink sink_;
  std::string out_;      // whole content lines not yet handed on
  std::string line_;     // a long content line being written, unfolded
  std::string escaped_;  // a TEXT value being escaped
};

}  // namespace doket
