// iCalendar (RFC 5545) output.
//
// A content line is NAME[;PARAM=...]:VALUE. It is written as physical lines
// of at most 75 octets each, not counting the CR LF that ends every one; a
// continuation line begins with one space, which counts in its 75. A fold
// falls between UTF-8 characters, never inside one. TEXT values are UTF-8
// with backslash, semicolon and comma escaped by a backslash and a line feed
// written as "\n".
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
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

// format_date and format_local_date_time, appended to out.
void append_date(std::string& out, std::chrono::year_month_day date);
void append_local_date_time(std::string& out, std::chrono::year_month_day date, int hour,
                            int minute);
// The same, the date given as its DATE value ("YYYYMMDD").
void append_local_time(std::string& out, std::string_view date_value, int hour, int minute);

// What each byte of a text becomes in a TEXT value: a byte of the text
// rendered (in UTF-8, say) and then escaped as a TEXT value needs.
class TextValueTable {
 public:
  // render(byte) is the byte's rendering: one character.
  template <class Render>
  explicit TextValueTable(const Render& render) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      set(static_cast<unsigned char>(byte), escape_text(render(std::string_view(&c, 1))));
    }
  }

  // The text's bytes as they read in the value, appended to out.
  void append(std::string& out, std::string_view text) const;

 private:
  void set(unsigned char byte, std::string_view value);

  struct Value {
    std::array<char, 6> bytes{};
    std::uint8_t size = 0;
    bool is_itself = false;  // the byte itself
  };
  std::array<Value, 256> values_{};
};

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

  // name_and_params:value, where write(std::string& out) appends the raw
  // value to out: a line built in place, with no copy of its value.
  template <class Write>
  void property_with(std::string_view name_and_params, const Write& write) {
    const std::size_t start = out_.size();
    out_.append(name_and_params);
    out_.push_back(':');
    write(out_);
    end_line(start);
  }

  // Content lines as they are, each short and ended with CR LF already.
  void lines(std::string_view whole_lines);

  // Content lines that write(std::string& out) appends, each of at most
  // max_line_octets and ended with CR LF: lines short by their format
  // (dates, UIDs), written with no look at their length.
  template <class Write>
  void short_lines_with(const Write& write) {
    write(out_);
    if (out_.size() >= chunk_size) flush();
  }

  // Hands everything written so far to the sink.
  void flush();

 private:
  // Ends the content line that begins at out_[start], folded.
  void end_line(std::size_t start);

  // Gathered output is handed on in chunks about this large.
  static constexpr std::size_t chunk_size = std::size_t{64} * 1024;

  Sink sink_;
  std::string out_;      // whole content lines not yet handed on
  std::string line_;     // a long content line being written, unfolded
  std::string escaped_;  // a TEXT value being escaped
};

}  // namespace doket
