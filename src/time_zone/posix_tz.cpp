/*
 * Parses a POSIX TZ string into offsets and daylight rules, and works out the day a rule names in
 * a given year. `parse_posix_tz` moves one `Text` cursor from left to right through names, offsets
 * and rules, with `rule_day` reading one rule at a time. A part that does not fit ends the whole
 * parse with nullopt, so the cursor is never wound back.
 */
#include "time_zone/posix_tz.h"

#include <cctype>

namespace doket {

using namespace std::chrono;

sys_days PosixRuleDay::in_year(year y) const {
  switch (kind) {
    case Kind::julian_without_leap_day: {
      // Day 60 is 1 March in every year.
      const sys_days first{y / January / 1};
      // In a leap year days from 60 on move by one to step over 29 February: day 60 gives index 60
      // there and 59 otherwise, 1 March both times.
      const int index = day - 1 + (y.is_leap() && day >= 60 ? 1 : 0);
      return first + days{index};
    }
    case Kind::zero_based_day:
      // Day 365 exists only in leap years; in others this arrives at 1 January of the next year.
      return sys_days{y / January / 1} + days{day};
    case Kind::month_week_day:
      break;
  }
  const std::chrono::weekday wanted{static_cast<unsigned>(weekday)};
  const std::chrono::month m{static_cast<unsigned>(month)};
  // Week 5 means the last such weekday even in a month that has four, where an index of 5 would
  // run into the next month.
  if (week == 5) return sys_days{y / m / wanted[last]};
  return sys_days{y / m / wanted[static_cast<unsigned>(week)]};
}

namespace {

// The string read from its start, each part taken off as it is read.
class Text {
 public:
  explicit Text(std::string_view text) : text_(text) {}
  [[nodiscard]] bool done() const { return at_ == text_.size(); }
  // The '\0' at the end is neither digit nor letter, so the reading loops stop there without a
  // bounds check of their own.
  [[nodiscard]] char peek() const { return done() ? '\0' : text_[at_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  // Takes at most `most_digits` digits and leaves further ones for the next read, which also keeps
  // the value far from overflow. Nullopt means there was no digit.
  std::optional<int> number(int most_digits) {
    int value = 0;
    int count = 0;
    while (count < most_digits && std::isdigit(static_cast<unsigned char>(peek())) != 0) {
      value = value * 10 + (text_[at_++] - '0');
      ++count;
    }
    if (count == 0) return std::nullopt;
    return value;
  }
  // The brackets of a quoted name are dropped: "<+0545>-5:45" yields "+0545" and leaves "-5:45".
  // An unquoted name ends at the first character that is not a letter.
  std::optional<std::string> name() {
    std::string taken;
    if (take('<')) {
      while (!done() && peek() != '>') {
        const char c = text_[at_++];
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-') {
          return std::nullopt;
        }
        taken += c;
      }
      if (!take('>')) return std::nullopt;
    } else {
      while (std::isalpha(static_cast<unsigned char>(peek())) != 0) taken += text_[at_++];
    }
    if (taken.size() < 3) return std::nullopt;
    return taken;
  }
  // [+-]hh[:mm[:ss]] as seconds, hh up to most_hours.
  std::optional<std::int32_t> signed_time(int most_hours) {
    int sign = 1;
    if (take('-')) {
      sign = -1;
    } else {
      take('+');
    }
    // Three digits, because rule times go up to 167 hours; `most_hours` then sets the caller's
    // limit.
    const std::optional<int> hours = number(3);
    if (!hours || *hours > most_hours) return std::nullopt;
    int minutes = 0;
    int seconds = 0;
    if (take(':')) {
      const std::optional<int> m = number(2);
      if (!m || *m > 59) return std::nullopt;
      minutes = *m;
      if (take(':')) {
        const std::optional<int> s = number(2);
        if (!s || *s > 59) return std::nullopt;
        seconds = *s;
      }
    }
    // The sign covers the whole sum: "-5:45" is -(18000 + 2700) = -20700.
    return sign * (*hours * 3600 + minutes * 60 + seconds);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::optional<PosixRuleDay> rule_day(Text& text) {
  PosixRuleDay rule;
  if (text.take('J')) {
    rule.kind = PosixRuleDay::Kind::julian_without_leap_day;
    const std::optional<int> day = text.number(3);
    if (!day || *day < 1 || *day > 365) return std::nullopt;
    rule.day = *day;
  } else if (text.take('M')) {
    const std::optional<int> m = text.number(2);
    if (!m || *m < 1 || *m > 12 || !text.take('.')) return std::nullopt;
    const std::optional<int> w = text.number(1);
    if (!w || *w < 1 || *w > 5 || !text.take('.')) return std::nullopt;
    const std::optional<int> d = text.number(1);
    if (!d || *d > 6) return std::nullopt;
    // `kind` already defaults to `month_week_day`, so this branch leaves it alone.
    rule.month = *m;
    rule.week = *w;
    rule.weekday = *d;
  } else {
    rule.kind = PosixRuleDay::Kind::zero_based_day;
    const std::optional<int> day = text.number(3);
    if (!day || *day > 365) return std::nullopt;
    rule.day = *day;
  }
  // Without a slash the rule keeps its default time of 02:00.
  if (text.take('/')) {
    const std::optional<std::int32_t> time = text.signed_time(167);
    if (!time) return std::nullopt;
    rule.time = *time;
  }
  return rule;
}

}  // namespace

// "CET-1CEST,M3.5.0,M10.5.0/3" gives CET at 3600 and CEST at 7200, starting on March's last Sunday
// at 02:00 and ending on October's at 03:00.
std::optional<PosixTz> parse_posix_tz(std::string_view string) {
  Text text(string);
  PosixTz tz;
  const std::optional<std::string> standard = text.name();
  if (!standard) return std::nullopt;
  const std::optional<std::int32_t> west = text.signed_time(24);
  if (!west) return std::nullopt;
  // The string counts west as positive, `utc_offset` east: "EST5" becomes -18000.
  tz.standard = {*standard, -*west};
  if (text.done()) return tz;

  PosixTz::Daylight daylight;
  const std::optional<std::string> name = text.name();
  if (!name) return std::nullopt;
  // One hour ahead of standard time unless an offset follows the name and replaces it.
  daylight.time = {*name, tz.standard.utc_offset + 3600};
  if (!text.done() && text.peek() != ',') {
    const std::optional<std::int32_t> daylight_west = text.signed_time(24);
    if (!daylight_west) return std::nullopt;
    daylight.time.utc_offset = -*daylight_west;
  }
  if (text.done()) {
    // No rules: POSIX leaves them to the system; the United States' are
    // every system's choice.
    daylight.start = {.month = 3, .week = 2, .weekday = 0};
    daylight.end = {.month = 11, .week = 1, .weekday = 0};
  } else {
    if (!text.take(',')) return std::nullopt;
    const std::optional<PosixRuleDay> start = rule_day(text);
    if (!start || !text.take(',')) return std::nullopt;
    const std::optional<PosixRuleDay> end = rule_day(text);
    // Text left over after the second rule makes the whole string invalid.
    if (!end || !text.done()) return std::nullopt;
    daylight.start = *start;
    daylight.end = *end;
  }
  tz.daylight = daylight;
  return tz;
}

}  // namespace doket
