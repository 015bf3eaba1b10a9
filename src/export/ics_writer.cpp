#include "export/ics_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

unsigned as_unsigned(std::chrono::month month) { return static_cast<unsigned>(month); }
unsigned as_unsigned(std::chrono::day day) { return static_cast<unsigned>(day); }

}  // namespace

std::string escape_text(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
      case ';':
      case ',':
        escaped.push_back('\\');
        escaped.push_back(c);
        break;
      case '\n':
        escaped.append("\\n");
        break;
      default:
        escaped.push_back(c);
    }
  }
  return escaped;
}

std::string fold_content_line(std::string_view line) {
  std::string folded;
  append_folded(folded, line);
  return folded;
}

namespace {

// Writes value as `width` decimal digits, zero-padded, at `at`; value must
// fit. Returns the end.
char* put_digits(char* at, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

// YYYYMMDD. Calendars and this program's dates lie in years 0 to 9999.
char* put_date(char* at, std::chrono::year_month_day date) {
  at = put_digits(at, static_cast<unsigned>(static_cast<int>(date.year())), 4);
  at = put_digits(at, as_unsigned(date.month()), 2);
  return put_digits(at, as_unsigned(date.day()), 2);
}

}  // namespace

std::string format_date(std::chrono::year_month_day date) {
  std::array<char, 8> text{};
  put_date(text.data(), date);
  return {text.data(), text.size()};
}

std::string format_local_date_time(std::chrono::year_month_day date, int hour, int minute) {
  std::array<char, 15> text{};
  char* at = put_date(text.data(), date);
  *at++ = 'T';
  at = put_digits(at, static_cast<unsigned>(hour), 2);
  at = put_digits(at, static_cast<unsigned>(minute), 2);
  *at++ = '0';
  *at = '0';
  return {text.data(), text.size()};
}

std::string format_utc_date_time(std::chrono::sys_seconds time) {
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{time - day};
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d%02u%02uT%02d%02d%02dZ",
                static_cast<int>(date.year()), as_unsigned(date.month()), as_unsigned(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text.data();
}

IcsWriter::IcsWriter(Sink sink) : sink_(std::move(sink)) {}

void IcsWriter::begin(std::string_view component) { property("BEGIN", component); }

void IcsWriter::end(std::string_view component) { property("END", component); }

void IcsWriter::property(std::string_view name_and_params, std::string_view raw_value) {
  line_.assign(name_and_params);
  line_.push_back(':');
  line_.append(raw_value);
  folded_.clear();
  append_folded(folded_, line_);
  sink_(folded_);
}

void IcsWriter::text_property(std::string_view name_and_params, std::string_view text) {
  property(name_and_params, escape_text(text));
}

void IcsWriter::list_property(std::string_view name_and_params,
                              std::span<const std::string> values) {
  std::string list;
  while (!values.empty()) {
    const std::span<const std::string> line = values.first(std::min(values.size(), max_list_values));
    list.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i > 0) list.push_back(',');
      list.append(line[i]);
    }
    property(name_and_params, list);
    values = values.subspan(line.size());
  }
}

}  // namespace doket
