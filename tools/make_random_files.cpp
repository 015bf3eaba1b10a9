// make_random_files DIR COUNT SEED: writes COUNT appointment files,
// random-000.app, random-001.app, ..., into DIR, each drawn from SEED and
// its own number alone, so that the same three arguments give the same bytes
// on every system and compiler, and file k does not change with COUNT.
//
// The files hold what an export has to get right: days from 1900 to 2155,
// records for no real day (month 13, 30 February), notes, entries at odd
// times, empty texts and texts of every length (past the reader's 64 KiB
// buffer too) with code page 437, control bytes, commas, semicolons and
// backslashes, equal items in one record, recurring rules of every shape the
// section can store, crowded days, and files damaged in each way a reader
// can meet: cut at a random byte, a bad header, lengths that lie.
//
// Random numbers come from std::mt19937, whose output the standard fixes;
// ranges are mapped by modulo here, as the standard's distributions may
// differ from one library to the next.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "appointment_file_builder.h"

namespace {

using doket::RecurringRule;
using doket::builder::AppointmentFileBuilder;
using doket::builder::DateBytes;
using doket::builder::DatedEntryFields;
using doket::builder::DayRecordFields;
using doket::builder::HeaderFields;
using doket::builder::RecurringEntryFields;
namespace chrono = std::chrono;

// Draws from a std::mt19937 by modulo, the same on every standard library.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}

  // 0 to count - 1; count above 0.
  std::uint32_t below(std::uint32_t count) { return static_cast<std::uint32_t>(engine_() % count); }
  // first to last, both included.
  int between(int first, int last) {
    return first + static_cast<int>(below(static_cast<std::uint32_t>(last - first + 1)));
  }
  bool percent(std::uint32_t chance) { return below(100) < chance; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
  template <class T, std::size_t N>
  const T& one_of(const std::array<T, N>& choices) {
    return choices[below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::mt19937 engine_;
};

// The characters a text is made of, by kind.
std::string text_byte(Draw& draw) {
  static constexpr std::string_view punctuation = ",;\\:\"'<>&=%/.!?-_()[]{}#@*+";
  const std::uint32_t kind = draw.below(100);
  if (kind < 55) {  // letters, digits and spaces
    static constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789      ";
    return {plain[draw.below(plain.size())]};
  }
  if (kind < 75) return {punctuation[draw.below(punctuation.size())]};
  if (kind < 92) return {static_cast<char>(draw.between(0x80, 0xFF))};  // code page 437
  if (kind < 97) return {static_cast<char>(draw.between(0x01, 0x1F))};  // control, NUL aside
  return {static_cast<char>(0x7F)};
}

// A text of one of the lengths that matter: none, one character, short,
// about the 39 doket shows, about an iCalendar line (75 octets, a code page
// 437 character taking two or three in UTF-8), long, and now and then longer
// than the reader's buffer.
std::string random_text(Draw& draw, bool allow_huge) {
  int length = 0;
  const std::uint32_t kind = draw.below(100);
  if (kind < 8) {
    length = 0;
  } else if (kind < 13) {
    length = 1;
  } else if (kind < 45) {
    length = draw.between(2, 30);
  } else if (kind < 60) {
    length = draw.between(36, 42);
  } else if (kind < 80) {
    length = draw.between(20, 80);
  } else if (kind < 97) {
    length = draw.between(80, 600);
  } else {
    length = allow_huge && draw.percent(30) ? draw.between(65000, 70000) : draw.between(600, 4000);
  }
  std::string text;
  // Some texts are all one kind of byte: all code page 437, all punctuation.
  const bool uniform = draw.percent(10);
  const std::string only = text_byte(draw);
  for (int i = 0; i < length; ++i) text += uniform ? only : text_byte(draw);
  return text;
}

int days_in_month(int year, int month) {
  return static_cast<int>(static_cast<unsigned>(chrono::year_month_day_last{
      chrono::year{year} / chrono::month{static_cast<unsigned>(month)} / chrono::last}
                                                    .day()));
}

DateBytes real_day(Draw& draw, int first_year_byte, int last_year_byte) {
  const int year_byte = draw.between(first_year_byte, last_year_byte);
  const int month = draw.between(1, 12);
  const int day = draw.between(1, days_in_month(1900 + year_byte, month));
  return {static_cast<std::uint8_t>(year_byte), static_cast<std::uint8_t>(month),
          static_cast<std::uint8_t>(day)};
}

// A record's date that names no day: month 0, 13 or beyond, 30 February, 31
// April, 29 February of a year without it, day 0 or 32 and beyond (never
// FEh, the end marker's).
DateBytes no_real_day(Draw& draw) {
  static constexpr std::array<std::array<std::uint8_t, 3>, 12> dates{{
      {126, 2, 30},
      {100, 2, 29},  // 2000 has it, so this one is real: a leap-day witness
      {0, 2, 29},    // 1900 has none
      {200, 2, 29},  // 2100 has none
      {126, 4, 31},
      {126, 13, 1},
      {126, 0, 5},
      {126, 255, 1},
      {126, 6, 0},
      {126, 6, 32},
      {126, 1, 0xFF},
      {255, 11, 31},
  }};
  auto date = draw.one_of(dates);
  if (draw.percent(50)) date[0] = draw.byte();
  return {date[0], date[1], date[2]};
}

DatedEntryFields random_entry(Draw& draw, bool allow_huge) {
  static constexpr std::array<std::uint8_t, 8> flags{0x00, 0x00, 0x00, 0x01,
                                                     0x10, 0x80, 0x91, 0xFF};
  DatedEntryFields entry{.flags = draw.one_of(flags)};
  if (draw.percent(90)) {
    entry.hour = static_cast<std::int8_t>(draw.between(0, 23));
    entry.minute = static_cast<std::int8_t>(draw.between(0, 59));
  } else {  // a time no clock shows: 24:00, 23:60, negative bytes
    entry.hour = static_cast<std::int8_t>(draw.percent(50) ? draw.between(24, 127) : draw.byte());
    entry.minute = static_cast<std::int8_t>(draw.percent(50) ? draw.between(0, 59) : draw.byte());
  }
  entry.text = random_text(draw, allow_huge);
  return entry;
}

DayRecordFields random_record(Draw& draw, DateBytes date, bool allow_huge) {
  DayRecordFields record{.date = date};
  // A note's length shares a 16-bit field with the record's date: never huge.
  if (draw.percent(35)) record.note = draw.percent(10) ? std::string() : random_text(draw, false);
  const std::uint32_t size = draw.below(100);
  const int count = size < 10 ? 0 : size < 80 ? draw.between(1, 4) : draw.between(5, 14);
  for (int i = 0; i < count; ++i) {
    // Equal items in one record: the same time and text again.
    if (i > 0 && draw.percent(10)) {
      record.entries.push_back(record.entries[draw.below(static_cast<std::uint32_t>(i))]);
    } else {
      record.entries.push_back(random_entry(draw, allow_huge && draw.percent(5)));
    }
  }
  if (count == 0 && draw.percent(50)) record.entry_block = false;
  if (draw.percent(5)) record.padding = draw.below(40);
  return record;
}

// The dated section of a diary: runs of days one after another as a diary
// in use holds them, single days anywhere from 1900 to 2155, records for no
// real day, and a day given two records.
std::vector<DayRecordFields> random_days(Draw& draw, int count) {
  std::vector<DayRecordFields> days;
  while (static_cast<int>(days.size()) < count) {
    const std::uint32_t kind = draw.below(100);
    if (kind < 40) {
      const DateBytes start = real_day(draw, 0, 255);
      const chrono::sys_days first{chrono::year{1900 + start.year} / chrono::month{start.month} /
                                   chrono::day{start.day}};
      const int run = draw.between(2, 20);
      for (int i = 0; i < run; ++i) {
        const chrono::year_month_day date{first + chrono::days{i}};
        if (static_cast<int>(date.year()) > 2155) break;
        days.push_back(random_record(draw, doket::builder::date_bytes(date), true));
      }
    } else if (kind < 85) {
      days.push_back(random_record(draw, real_day(draw, 0, 255), true));
    } else if (kind < 95) {
      days.push_back(random_record(draw, no_real_day(draw), false));
    } else if (!days.empty()) {
      days.push_back(random_record(
          draw, days[draw.below(static_cast<std::uint32_t>(days.size()))].date, false));
    }
  }
  // Mostly in date order, as the old program kept them; now and then not.
  if (draw.percent(70)) {
    std::stable_sort(days.begin(), days.end(),
                     [](const DayRecordFields& a, const DayRecordFields& b) {
                       return std::tuple(a.date.year, a.date.month, a.date.day) <
                              std::tuple(b.date.year, b.date.month, b.date.day);
                     });
  }
  return days;
}

// A bit pattern for a field whose values are `first` to `last`: all bits,
// one value, a few values' bits, or any byte.
std::uint8_t random_pattern(Draw& draw, int first, int last) {
  const std::uint32_t kind = draw.below(100);
  if (kind < 40) return 0xFF;
  if (kind < 70) return static_cast<std::uint8_t>(draw.between(first, last));
  if (kind < 85) {
    return static_cast<std::uint8_t>(draw.between(first, last) | draw.between(first, last));
  }
  return draw.byte();
}

// A repetition rule of one of the shapes the section stores, from the usual
// ones to bytes no one would write.
RecurringRule random_rule(Draw& draw) {
  RecurringRule rule = doket::builder::every_day_rule();
  const DateBytes from = real_day(draw, 0, 255);
  const DateBytes to = real_day(draw, from.year, 255);
  switch (draw.below(12)) {
    case 0:  // every day
      break;
    case 1:  // every day of some years
      rule.first_year = from.year;
      rule.last_year = to.year;
      break;
    case 2:  // weekly: the date range never passes, the weekday rule decides
      rule.first_month = 13;
      rule.weekday_pattern = static_cast<std::uint8_t>(draw.between(0, 6));
      rule.day_pattern = 1;
      break;
    case 3:  // weekly on a weekday pattern, from the n-th week of the month
      rule.first_month = 13;
      rule.weekday_pattern = random_pattern(draw, 0, 6);
      rule.day_pattern =
          static_cast<std::uint8_t>(draw.percent(80) ? draw.between(0, 6) : draw.byte());
      rule.month_pattern = random_pattern(draw, 1, 12);
      rule.year_pattern = random_pattern(draw, 0, 255);
      break;
    case 4:  // monthly, on one day
      rule.day_pattern = from.day;
      rule.weekday_pattern = 0;
      rule.first_day = rule.last_day = from.day;
      break;
    case 5:  // yearly, on one date
      rule.month_pattern = rule.first_month = rule.last_month = from.month;
      rule.day_pattern = rule.first_day = rule.last_day = from.day;
      rule.weekday_pattern = 0;
      break;
    case 6:  // a range of months and days within some years, patterns on top
      rule.first_year = from.year;
      rule.last_year = to.year;
      rule.first_month = static_cast<std::uint8_t>(draw.between(1, 12));
      rule.last_month = static_cast<std::uint8_t>(draw.between(1, 12));  // November to February too
      rule.first_day = static_cast<std::uint8_t>(draw.between(1, 31));
      rule.last_day = static_cast<std::uint8_t>(draw.between(1, 31));
      rule.year_pattern = random_pattern(draw, 0, 255);
      rule.month_pattern = random_pattern(draw, 1, 12);
      rule.day_pattern = random_pattern(draw, 1, 31);
      rule.weekday_pattern = random_pattern(draw, 0, 6);
      break;
    case 7:  // both rules able to hold: a date range and a weekday rule
      rule.first_month = from.month;
      rule.last_month = to.month;
      rule.day_pattern = static_cast<std::uint8_t>(draw.between(0, 5));
      rule.weekday_pattern = random_pattern(draw, 0, 6);
      break;
    case 8:  // the bounds whose signs count: first year FFh, last month or day FFh
      rule.first_year = 0xFF;
      rule.last_year = draw.percent(50) ? 0xFF : to.year;
      rule.last_month = draw.percent(50) ? 0xFF : 12;
      rule.last_day = draw.percent(50) ? 0xFF : 31;
      rule.first_month = static_cast<std::uint8_t>(draw.percent(50) ? 0x80 : 1);
      rule.weekday_pattern = draw.byte();
      rule.day_pattern = draw.byte();
      break;
    case 9:  // a rule for no day at all
      rule.first_year = to.year;
      rule.last_year = from.year > 0 ? static_cast<std::uint8_t>(from.year - 1) : 0;
      rule.first_month = 13;
      rule.day_pattern = 0x60;
      break;
    case 10:  // a leap day, yearly
      rule.month_pattern = rule.first_month = rule.last_month = 2;
      rule.day_pattern = rule.first_day = rule.last_day = 29;
      rule.weekday_pattern = 0;
      break;
    default: {  // any ten bytes
      for (std::uint8_t* byte :
           {&rule.year_pattern, &rule.month_pattern, &rule.day_pattern, &rule.weekday_pattern,
            &rule.first_year, &rule.first_month, &rule.first_day, &rule.last_year, &rule.last_month,
            &rule.last_day}) {
        *byte = draw.byte();
      }
      break;
    }
  }
  return rule;
}

std::vector<RecurringEntryFields> random_recurring(Draw& draw, int count) {
  std::vector<RecurringEntryFields> entries;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && draw.percent(8)) {  // an equal entry again
      entries.push_back(entries[draw.below(static_cast<std::uint32_t>(i))]);
      continue;
    }
    const DatedEntryFields timed = random_entry(draw, draw.percent(3));
    entries.push_back({.hour = timed.hour,
                       .minute = timed.minute,
                       .rule = random_rule(draw),
                       .text = timed.text});
  }
  return entries;
}

// A header as the old program wrote it, or with the fields a reader must
// pass over: three date bytes, bytes after the signature's NUL.
HeaderFields sound_header(Draw& draw) {
  HeaderFields header;
  if (draw.percent(20)) header.date_block_length = static_cast<std::uint16_t>(draw.between(3, 5));
  if (draw.percent(20)) header.signature_field += "tail bytes";
  return header;
}

AppointmentFileBuilder diary(Draw& draw) {
  AppointmentFileBuilder file;
  file.header(sound_header(draw));
  const int day_count = draw.between(0, 120);
  for (const DayRecordFields& day : random_days(draw, day_count)) file.day(day);
  // The end marker's year byte is not looked at.
  const std::uint8_t marker_year = draw.percent(10) ? draw.byte() : 0;
  const int recurring_count = draw.between(0, 25);
  file.end_marker(marker_year, 0).recurring(random_recurring(draw, recurring_count));
  return file;
}

// One day holding many appointments, among a few other days.
AppointmentFileBuilder crowded(Draw& draw) {
  AppointmentFileBuilder file;
  file.header();
  const DateBytes date = real_day(draw, 0, 255);
  for (const DayRecordFields& day : random_days(draw, 5)) file.day(day);
  for (int record = 0; record < 2; ++record) {
    DayRecordFields day{.date = date};
    const int count = draw.between(500, 1500);
    for (int i = 0; i < count; ++i) {
      day.entries.push_back({.hour = static_cast<std::int8_t>(draw.between(0, 23)),
                             .minute = static_cast<std::int8_t>(draw.between(0, 59)),
                             .text = draw.percent(90) ? "Slot " + std::to_string(i % 50)
                                                      : random_text(draw, false)});
    }
    file.day(day);
  }
  file.end_marker().recurring(random_recurring(draw, 5));
  return file;
}

// A file with a fault a reader must report: a bad header, a record whose
// lengths lie, a recurring count past the file's end, or a sound file cut
// at a random byte.
AppointmentFileBuilder damaged(Draw& draw) {
  const std::vector<DayRecordFields> days = random_days(draw, draw.between(1, 30));
  const std::vector<RecurringEntryFields> recurring = random_recurring(draw, draw.between(1, 8));
  AppointmentFileBuilder file;
  switch (draw.below(8)) {
    case 0: {  // cut anywhere
      const std::string whole = AppointmentFileBuilder::file(days, recurring).bytes();
      const std::size_t cut = draw.below(static_cast<std::uint32_t>(whole.size()));
      return AppointmentFileBuilder().raw(std::string_view(whole).substr(0, cut));
    }
    case 1: {  // a bad header
      HeaderFields header;
      switch (draw.below(5)) {
        case 0:
          header.signature_field = std::string("CALENDAR 3/88\0", 14);
          break;
        case 1:
          header.year = 1;
          break;
        case 2:
          header.lead = 0x20;
          break;
        case 3:
          header.signature_length = 0xFFFF;
          break;
        default:
          header.signature_field = "CALENDAR 3/87";  // no NUL, then the next bytes
          header.signature_length = 2;
          break;
      }
      file.header(header);
      for (const DayRecordFields& day : days) file.day(day);
      return file.end_marker().recurring(recurring);
    }
    case 2: {  // recurring entries announced that the file does not hold
      file.header();
      for (const DayRecordFields& day : days) file.day(day);
      return file.end_marker().recurring(recurring,
                                         static_cast<std::int16_t>(recurring.size() + 3));
    }
    default: {  // one record's lengths lie
      file.header();
      const std::size_t bad = draw.below(static_cast<std::uint32_t>(days.size()));
      for (std::size_t i = 0; i < days.size(); ++i) {
        DayRecordFields day = days[i];
        if (i == bad) {
          switch (draw.below(7)) {
            case 0:
              day.record_length = draw.between(-20, 8);
              break;
            case 1:
              day.record_length = 0x7FFFFFF0;
              break;
            case 2:
              day.day_block_length = static_cast<std::uint16_t>(draw.between(0, 8));
              break;
            case 3:
              day.day_block_length = static_cast<std::uint16_t>(draw.between(200, 0xFFFF));
              break;
            case 4:
              day.entry_count = static_cast<std::int16_t>(day.entries.size() + draw.below(5) + 1);
              break;
            case 5:
              day.entry_count = static_cast<std::int16_t>(draw.between(-3, -1));
              break;
            default:
              day.note = random_text(draw, false) + "x";
              day.note_terminated = false;
              day.record_length = static_cast<std::int32_t>(13 + day.note->size() / 2);
              break;
          }
        }
        file.day(day);
      }
      return file.end_marker().recurring(recurring);
    }
  }
}

AppointmentFileBuilder random_file(std::uint32_t seed, std::uint32_t number) {
  // Each file its own stream, so that file k does not depend on the others.
  Draw draw(seed * 2654435761U + number * 40503U + 1U);
  switch (number % 10) {
    case 4:
      return crowded(draw);
    case 7:
    case 9:
      return damaged(draw);
    default:
      return diary(draw);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fputs("usage: make_random_files DIR COUNT SEED\n", stderr);
    return 2;
  }
  try {
    const std::string dir = argv[1];
    const unsigned long count = std::stoul(argv[2]);
    const auto seed = static_cast<std::uint32_t>(std::stoul(argv[3]));
    for (unsigned long number = 0; number < count; ++number) {
      const std::string digits = std::to_string(number);
      std::string path = dir;
      path += "/random-";
      path.append(digits.size() < 3 ? 3 - digits.size() : 0, '0');
      path += digits;
      path += ".app";
      random_file(seed, static_cast<std::uint32_t>(number)).write_file(path);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_random_files: %s\n", error.what());
    return 1;
  }
  return 0;
}
