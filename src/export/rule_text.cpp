#include "export/rule_text.h"

#include <array>

#include "export/bit_sets.h"

namespace doket {

namespace {

constexpr std::array<std::string_view, 7> weekday_codes = {"SU", "MO", "TU", "WE",
                                                           "TH", "FR", "SA"};
// Rules list weekdays Monday first, as calendars show them.
constexpr std::array<unsigned, 7> week_order = {1, 2, 3, 4, 5, 6, 0};

// What rule_text writes to when only the text's length is wanted: it counts
// the octets, and keeps the last for separate().
class TextLength {
 public:
  void append(std::string_view part) {
    if (part.empty()) return;
    size_ += part.size();
    last_ = part.back();
  }
  void push_back(char c) {
    ++size_;
    last_ = c;
  }
  [[nodiscard]] bool ends_with(char c) const { return size_ != 0 && last_ == c; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
  char last_ = 0;
};

// Starts the next value of a list such as BYDAY's.
template <class Text>
void separate(Text& text) {
  if (!text.ends_with('=')) text.push_back(',');
}

// n in decimal; the numbers of a rule (months, days of the month,
// ordinals) have one or two digits.
template <class Text>
void append_number(Text& text, unsigned n) {
  if (n >= 10) text.push_back(static_cast<char>('0' + n / 10));
  text.push_back(static_cast<char>('0' + n % 10));
}

template <class Text, class Bits>
void append_numbers(Text& text, Bits bits, std::string_view sign = "") {
  for_each_bit(bits, [&](unsigned n) {
    separate(text);
    text.append(sign);
    append_number(text, n);
  });
}

// rule_text's text, to a std::string or a TextLength.
template <class Text>
void write_rule_text(const RecurrenceRule& rule, Text& text) {
  // Month days and ordinals count within a month: a YEARLY rule has them
  // only with BYMONTH, where RFC 5545 counts them within each month too. A
  // YEARLY rule of month days names one month and one day, the form of a
  // birthday that Outlook reads; with more, ical.js moves a day that a
  // month lacks (30 February) into the next month, and the same days as
  // FREQ=MONTHLY with BYMONTH are read right by every calendar.
  text.append("FREQ=");
  if (has_ordinals(rule)) {
    text.append(rule.months != 0 ? "YEARLY" : "MONTHLY");
  } else if (has_by_month_day(rule)) {
    const bool one_month_one_day =
        count_bits(std::uint32_t{rule.months}) == 1 &&
        count_bits(rule.month_days) + count_bits(rule.month_days_from_end) == 1;
    text.append(one_month_one_day ? "YEARLY" : "MONTHLY");
  } else {
    text.append(rule.weekdays != 0 ? "WEEKLY" : "DAILY");
  }
  if (rule.months != 0) {
    text.append(";BYMONTH=");
    append_numbers(text, rule.months);
  }
  if (has_by_month_day(rule)) {
    text.append(";BYMONTHDAY=");
    append_numbers(text, rule.month_days);
    append_numbers(text, rule.month_days_from_end, "-");
  }
  if (has_by_day(rule)) {
    text.append(";BYDAY=");
    for (const unsigned w : week_order) {
      if (has(rule.weekdays, w)) {
        separate(text);
        text.append(weekday_codes[w]);
      }
      const auto append_ordinals = [&](std::uint8_t ordinals, std::string_view sign) {
        for_each_bit(ordinals, [&](unsigned n) {
          separate(text);
          text.append(sign);
          append_number(text, n);
          text.append(weekday_codes[w]);
        });
      };
      append_ordinals(rule.nth_weekdays[w], "");
      append_ordinals(rule.nth_weekdays_from_end[w], "-");
    }
  }
}

}  // namespace

std::string rule_text(const RecurrenceRule& rule) {
  std::string text;
  write_rule_text(rule, text);
  return text;
}

std::size_t rule_text_length(const RecurrenceRule& rule) {
  TextLength length;
  write_rule_text(rule, length);
  return length.size();
}

std::string rrule_value(const RecurrenceRule& rule, std::string_view until_value) {
  std::string value = rule_text(rule);
  value.append(";UNTIL=");
  value.append(until_value);
  return value;
}

}  // namespace doket
