#include "export/ics_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace doket {

namespace {

// The second to fourth octets of a UTF-8 character are 10xxxxxx.
bool continues_character(char octet) {
  return (static_cast<unsigned char>(octet) & 0xC0U) == 0x80U;
}

void append_folded(std::string& out, std::string_view line) {
  std::size_t room = max_line_octets;
  while (line.size() > room) {
    std::size_t cut = room;
    // A UTF-8 character is at most four octets: back up at most three.
    while (cut > room - 3 && continues_character(line[cut])) --cut;
    if (continues_character(line[cut])) cut = room;  // not UTF-8
    out.append(line.substr(0, cut));
    out.append("\r\n ");
    line.remove_prefix(cut);
    room = max_line_octets - 1;
  }
  out.append(line);
  out.append("\r\n");
}

// TEXT escaping: a backslash before backslash, semicolon and comma, a line
// feed as "\n".
void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
      case ';':
      case ',':
        out.push_back('\\');
        out.push_back(c);
        break;
      case '\n':
        out.append("\\n");
        break;
      default:
        out.push_back(c);
    }
  }
}

unsigned as_unsigned(std::chrono::month month) { return static_cast<unsigned>(month); }
unsigned as_unsigned(std::chrono::day day) { return static_cast<unsigned>(day); }

}  // namespace

std::string escape_text(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  append_escaped(escaped, text);
  return escaped;
}

namespace {

// "00" to "99".
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Writes value as `width` (2 or 4) decimal digits, zero-padded, at `at`;
// value must fit. Returns the end.
char* put_digits(char* at, unsigned value, int width) {
  for (int i = width - 2; i >= 0; i -= 2) {
    const std::size_t pair = std::size_t{2} * (value % 100);
    at[i] = digit_pairs[pair];
    at[i + 1] = digit_pairs[pair + 1];
    value /= 100;
  }
  return at + width;
}

}  // namespace

// YYYYMMDD. Calendars and this program's dates lie in years 0 to 9999.
char* put_date(char* at, std::chrono::year_month_day date) {
  at = put_digits(at, static_cast<unsigned>(static_cast<int>(date.year())), 4);
  at = put_digits(at, as_unsigned(date.month()), 2);
  return put_digits(at, as_unsigned(date.day()), 2);
}

char* put_local_time(char* at, int hour, int minute) {
  at[0] = 'T';
  std::memcpy(at + 1, &digit_pairs[2 * static_cast<std::size_t>(hour)], 2);
  std::memcpy(at + 3, &digit_pairs[2 * static_cast<std::size_t>(minute)], 2);
  at[5] = '0';
  at[6] = '0';
  return at + local_time_octets;
}

void TextValueTable::set(unsigned char byte, std::string_view value) {
  // A rendered character is at most four octets, and escaping makes two of
  // an ASCII one: six is room to spare.
  sizes_[byte] = static_cast<std::uint8_t>(std::min<std::size_t>(value.size(), 6));
  std::copy_n(value.begin(), sizes_[byte], values_[byte].begin());
}

std::string format_local_date_time(std::chrono::year_month_day date, int hour, int minute) {
  std::array<char, date_octets + local_time_octets> text{};
  return {text.data(), put_local_time(put_date(text.data(), date), hour, minute)};
}

char* put_utc_date_time(char* at, std::chrono::sys_seconds time) {
  using namespace std::chrono;
  // Four-digit years only: a time outside them stands as the epoch.
  constexpr sys_seconds first{sys_days{year{1} / January / 1}};
  constexpr sys_seconds last{sys_days{year{9999} / December / 31} + hours{23} + minutes{59} +
                             seconds{59}};
  if (time < first || time > last) time = sys_seconds{};
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{time - day};
  at = put_date(at, date);
  *at++ = 'T';
  at = put_digits(at, static_cast<unsigned>(clock.hours().count()), 2);
  at = put_digits(at, static_cast<unsigned>(clock.minutes().count()), 2);
  at = put_digits(at, static_cast<unsigned>(clock.seconds().count()), 2);
  *at++ = 'Z';
  return at;
}

std::string format_utc_date_time(std::chrono::sys_seconds time) {
  std::array<char, utc_date_time_octets> text{};
  return {text.data(), put_utc_date_time(text.data(), time)};
}

IcsWriter::IcsWriter(Sink sink)
    : sink_(std::move(sink)),
      out_(std::make_unique_for_overwrite<char[]>(2 * chunk_size)),
      capacity_(2 * chunk_size) {}

void IcsWriter::grow(std::size_t most) {
  // Only an event with a text of some kilobytes needs more than the start
  // (its room counts the most a byte can become); the buffer stays grown.
  const std::size_t capacity = std::max(2 * capacity_, size_ + most);
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(grown.get(), out_.get(), size_);
  out_ = std::move(grown);
  capacity_ = capacity;
}

char* IcsWriter::fold_in_room(char* start, char* end) {
  line_.assign(start, end);
  folded_.clear();
  append_folded(folded_, line_);
  std::memcpy(start, folded_.data(), folded_.size());
  return start + folded_.size();
}

void IcsWriter::append(std::string_view octets) {
  char* at = room(octets.size());
  std::memcpy(at, octets.data(), octets.size());
  size_ += octets.size();
}

void IcsWriter::begin(std::string_view component) { property("BEGIN", component); }

void IcsWriter::end(std::string_view component) { property("END", component); }

void IcsWriter::property(std::string_view name_and_params, std::string_view raw_value) {
  if (name_and_params.size() + 1 + raw_value.size() <= max_line_octets) {
    // Most lines need no folding.
    char* at = room(max_line_octets + 2);
    std::memcpy(at, name_and_params.data(), name_and_params.size());
    at += name_and_params.size();
    *at++ = ':';
    std::memcpy(at, raw_value.data(), raw_value.size());
    at += raw_value.size();
    *at++ = '\r';
    *at++ = '\n';
    commit(at);
    return;
  }
  line_.assign(name_and_params);
  line_.push_back(':');
  line_.append(raw_value);
  folded_.clear();
  append_folded(folded_, line_);
  append(folded_);
  if (size_ >= chunk_size) flush();
}

void IcsWriter::text_property(std::string_view name_and_params, std::string_view text) {
  escaped_.clear();
  append_escaped(escaped_, text);
  property(name_and_params, escaped_);
}

void IcsWriter::list_property(std::string_view name_and_params,
                              std::span<const std::string> values) {
  std::string list;
  while (!values.empty()) {
    const std::span<const std::string> line =
        values.first(std::min(values.size(), max_list_values));
    list.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i > 0) list.push_back(',');
      list.append(line[i]);
    }
    property(name_and_params, list);
    values = values.subspan(line.size());
  }
}

void IcsWriter::flush() {
  if (size_ == 0) return;
  sink_(std::string_view(out_.get(), size_));
  size_ = 0;
}

}  // namespace doket
