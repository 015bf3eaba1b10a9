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
#include <cstring>
#include <functional>
#include <memory>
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

// A floating DATE-TIME, the same wall-clock time in every zone:
// "YYYYMMDDTHHMM00".
std::string format_local_date_time(std::chrono::year_month_day date, int hour, int minute);

// A UTC DATE-TIME: "YYYYMMDDTHHMMSSZ". A time outside the years 1 to 9999
// is written as the epoch, 19700101T000000Z.
std::string format_utc_date_time(std::chrono::sys_seconds time);

// A DATE value, the time that follows it in a floating DATE-TIME
// ("THHMM00"), and a UTC DATE-TIME as format_utc_date_time has it, written
// at `at`, which has room; each returns the end.
char* put_date(char* at, std::chrono::year_month_day date);
char* put_local_time(char* at, int hour, int minute);
char* put_utc_date_time(char* at, std::chrono::sys_seconds time);
// The octets each of them writes.
constexpr std::size_t date_octets = 8;            // YYYYMMDD
constexpr std::size_t local_time_octets = 7;      // THHMM00
constexpr std::size_t utc_date_time_octets = 16;  // YYYYMMDDTHHMMSSZ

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

  // The room one byte of a text takes: the most octets it becomes (six),
  // and what put() writes past them.
  static constexpr std::size_t most_per_byte = 8;

  // What the byte reads as in the value, written at `at`, which has room
  // for most_per_byte octets; returns the end. The same few steps for every
  // byte, with no test of what it is: all eight octets of its entry are
  // copied, and those past its value are written over by what follows.
  char* put(char* at, char byte) const {
    const auto index = static_cast<unsigned char>(byte);
    std::memcpy(at, values_[index].data(), most_per_byte);
    return at + sizes_[index];
  }

 private:
  void set(unsigned char byte, std::string_view value);

  std::array<std::array<char, most_per_byte>, 256> values_{};
  std::array<std::uint8_t, 256> sizes_{};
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

  // Room for `most` octets after what is written: content lines built in
  // place at the pointer returned and ended by commit(end), so that an
  // event of a fixed form is written with no copy of its parts. The room
  // lasts until the next call on the writer; what commit() ends stays where
  // it was written, handed on or not, until the call after it.
  char* room(std::size_t most) {
    if (capacity_ - size_ < most) grow(most);
    return out_.get() + size_;
  }
  void commit(const char* end) {
    size_ = static_cast<std::size_t>(end - out_.get());
    if (size_ >= chunk_size) flush();
  }

  // The most octets a content line of this many octets takes folded, its
  // CR LFs counted: each physical line carries at least 71 of its octets
  // (75, less the continuation's space, less up to three octets of a UTF-8
  // character that the fold leaves whole for the next line), and each fold
  // adds three.
  static constexpr std::size_t most_folded(std::size_t octets) {
    return octets + 3 * (octets / (max_line_octets - 4) + 1);
  }
  // Ends the content line that begins at `start` and ends at `end`, both in
  // the room, folded where it is long; the room must hold most_folded of
  // it. Returns the end of its last CR LF.
  char* end_line_in_room(char* start, char* end) {
    if (static_cast<std::size_t>(end - start) > max_line_octets) return fold_in_room(start, end);
    *end++ = '\r';
    *end++ = '\n';
    return end;
  }

  // Hands everything written so far to the sink.
  void flush();

 private:
  void append(std::string_view octets);
  // Makes room for `most` more octets.
  void grow(std::size_t most);
  // end_line_in_room for a line that needs folding.
  char* fold_in_room(char* start, char* end);

  // Gathered output is handed on in chunks about this large.
  static constexpr std::size_t chunk_size = std::size_t{64} * 1024;

  Sink sink_;
  // Whole content lines not yet handed on: out_[0, size_) of capacity_.
  std::unique_ptr<char[]> out_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::string line_;     // a long content line being written, unfolded
  std::string folded_;   // and folded
  std::string escaped_;  // a TEXT value being escaped
};

}  // namespace doket
