// make_export_seed_corpus DIR: writes fuzz_export's seed inputs, each the
// five bytes that choose the days (see fuzz_export.cpp) and a small
// appointment file like those the tests build.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "appointment_file_builder.h"

namespace {

using namespace doket::builder;
using doket::RecurringRule;

// The export's span byte: the whole range, or about as many days.
constexpr std::uint8_t whole_range = 0;
constexpr std::uint8_t one_week = 7;
constexpr std::uint8_t one_year = 127 + 6;     // 366 days
constexpr std::uint8_t ten_years = 127 + 118;  // 3658 days

// Bits of the last prefix byte.
constexpr std::uint8_t pipe = 1;
constexpr std::uint8_t agenda_utf8 = 2;
// The reader shifts the two flag bits away and adds one: 24 >> 2 is 6, so seven days. Without this
// the agenda covers the first day alone. The three constants share no bits, so | can join them.
constexpr std::uint8_t agenda_week = 6 << 2;  // seven days

// Month and day go in less one, because the reader adds one after its modulo: 22 December 2026
// becomes 126, 11, 21. The braces list single chars, so a zero byte, such as whole_range, stays in
// the string instead of ending it.
std::string seed(DateBytes first, std::uint8_t span, std::uint8_t flags, const std::string& file) {
  return std::string{static_cast<char>(first.year), static_cast<char>(first.month - 1),
                     static_cast<char>(first.day - 1), static_cast<char>(span),
                     static_cast<char>(flags)} +
         file;
}

// Rules of the kinds describe_days writes, and some it cannot.
std::vector<RecurringEntryFields> rules() {
  std::vector<RecurringEntryFields> entries;
  // The entry is built before push_back adds it, so size() is the number of entries already there.
  // It gives each rule its own time: 08:00, 09:07, 10:14 and so on.
  const auto add = [&](const RecurringRule& rule, const std::string& text) {
    entries.push_back({.hour = static_cast<std::int8_t>(8 + entries.size() % 12),
                       .minute = static_cast<std::int8_t>(entries.size() * 7 % 60),
                       .rule = rule,
                       .text = text});
  };
  add(every_day_rule(), "daily");
  RecurringRule weekly = every_day_rule();
  weekly.first_month = 13;  // the date range never passes
  weekly.weekday_pattern = 0x03;
  weekly.day_pattern = 1;
  add(weekly, "Su, Mo");
  // Copied from weekly, so first_month stays 13 and the date range stays shut here too.
  RecurringRule second_tuesday = weekly;
  second_tuesday.weekday_pattern = 2;
  second_tuesday.day_pattern = 2;  // week two or later
  add(second_tuesday, "Tu, week 2 on");
  // Equal first and last values narrow the date range to one date. The ten-year span from 1
  // January 2020 holds it in 2020, 2024 and 2028.
  RecurringRule leap_day = every_day_rule();
  leap_day.first_month = leap_day.last_month = 2;
  leap_day.first_day = leap_day.last_day = 29;
  leap_day.weekday_pattern = 0;
  add(leap_day, "29 February");
  RecurringRule odd_years = every_day_rule();
  odd_years.year_pattern = 0x55;  // years whose byte fits 01010101b
  odd_years.first_day = odd_years.last_day = 1;
  odd_years.weekday_pattern = 0;
  add(odd_years, "1st, some years");
  RecurringRule bounded = every_day_rule();
  bounded.first_year = 120;
  bounded.last_year = 130;
  bounded.first_month = 3;
  bounded.last_month = 10;
  bounded.day_pattern = 0x0F;
  bounded.weekday_pattern = 0;
  add(bounded, "Mar-Oct, 2020s");
  RecurringRule never = every_day_rule();
  never.last_month = 0xFF;
  never.weekday_pattern = 0;
  never.day_pattern = 0x7F;  // week 127: no day
  add(never, "never");
  return entries;
}

// Each pair is a file name and a complete input. The names must differ, since main would write a
// second file of the same name over the first.
std::vector<std::pair<std::string, std::string>> seeds() {
  constexpr DateBytes today{126, 12, 22};
  std::string all_bytes;
  // Index i holds byte i + 1, so the split at 127 below puts 01h to 7Fh in the note and 80h to FFh
  // in an entry. The counter is an int because a byte could never reach 256.
  for (int b = 1; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::string long_text =
      "Quarterly figures, with the board; bring the \x84\x94\x81 slides, the \xB0\xB1\xB2 "
      "charts and the budget\\draft";

  // Small enough for the whole range (fuzz_export's whole_range_bytes).
  const std::string small =
      AppointmentFileBuilder::file(
          {{.date = {0, 1, 1}, .note = "first day", .entries = {{.hour = 0, .text = "midnight"}}},
           {.date = {255, 12, 31}, .entries = {{.hour = 12, .text = "last day"}}}},
          typical_recurring(3))
          .bytes();
  const std::string sound =
      AppointmentFileBuilder::file(
          {{.date = {0, 1, 1}, .note = "first day", .entries = {{.hour = 0, .text = "midnight"}}},
           {.date = {126, 12, 21}, .note = "yesterday", .entries = {{.hour = 9, .text = "old"}}},
           {.date = today,
            .note = "Note \x82\x01",
            .entries = {{.hour = 23, .minute = 59, .text = "late, very"}}},
           {.date = {255, 12, 31}, .entries = {{.hour = 12, .text = "last day"}}}},
          typical_recurring(8))
          .bytes();
  const std::string texts =
      AppointmentFileBuilder::file(
          {{.date = today,
            .note = all_bytes.substr(0, 127),
            .entries = {{.hour = 10, .text = all_bytes.substr(127)},
                        {.hour = 11, .text = long_text}}}},
          {{.hour = 7, .rule = every_day_rule(), .text = long_text + long_text}})
          .bytes();
  // The reader wraps the prefix's month and caps its day, so the prefix can only name a real day;
  // impossible dates and times have to come from the file itself.
  const std::string no_days =
      AppointmentFileBuilder::file(
          {{.date = {126, 13, 1}, .entries = {{.hour = 9, .text = "month 13"}}},
           {.date = {126, 2, 30}, .note = "30 February"},
           {.date = {126, 12, 0}, .note = "day 0"},
           {.date = today,
            .entries = {{.hour = 24, .text = "hour 24"},
                        {.hour = 9, .minute = -1, .text = "minute -1"},
                        {.hour = 9, .text = ""}}}},
          {{.hour = 25, .rule = every_day_rule(), .text = "hour 25"},
           {.hour = 9, .rule = every_day_rule(), .text = ""}})
          .bytes();
  AppointmentFileBuilder refused;
  // The explicit count of 14 keeps the closing zero byte, which conversion from a plain literal
  // would drop.
  refused.header({.signature_field = std::string("CALENDAR 3/88\0", 14)});
  // A span byte of zero covers the whole range only if the file is at most 256 bytes; a larger
  // file gets at most 366 days from the first day. The agenda starts on the first day in either
  // case.
  return {
      {"whole-range", seed(today, whole_range, agenda_week, small)},
      {"one-year-pipe", seed({126, 1, 1}, one_year, pipe | agenda_utf8 | agenda_week, sound)},
      {"rules-ten-years", seed({120, 1, 1}, ten_years, agenda_week,
                               AppointmentFileBuilder::file({}, rules()).bytes())},
      {"rules-whole-range",
       seed(today, whole_range, agenda_utf8, AppointmentFileBuilder::file({}, rules()).bytes())},
      {"texts", seed(today, one_week, agenda_utf8, texts)},
      {"texts-bytes", seed(today, one_week, 0, texts)},
      {"no-days", seed({126, 1, 1}, one_year, agenda_week, no_days)},
      {"cut", seed(today, one_year, pipe, sound.substr(0, sound.size() - 9))},
      {"empty", seed(today, whole_range, 0, AppointmentFileBuilder::file({}).bytes())},
      {"refused", seed(today, one_week, 0, refused.bytes())},
  };
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: make_export_seed_corpus DIR\n", stderr);
    return 2;
  }
  for (const auto& [name, bytes] : seeds()) {
    // Binary mode keeps line-feed bytes from being translated on platforms that do so, and <<
    // writes the string's full size, zero bytes included. The stream is a temporary, so each file
    // is closed before the next one opens.
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << bytes;
  }
  return 0;
}
