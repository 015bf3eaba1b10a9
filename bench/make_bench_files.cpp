// make_bench_files DIR: writes the benchmark's appointment files, each with
// a record for the day it runs.
//   typical.app     one year of days, 30 recurring entries (about 25 KB)
//   long.app        thirty years of the same (about 700 KB)
//   skip-heavy.app  three years whose records for other days each carry
//                   768 KiB of padding (about 800 MB, written sparse)
//   crowded.app     3 million appointments for today, more than a day's
//                   list holds (about 70 MB)
// and for doket-export:
//   all-days.app    a record for every day from 1900 to 2155, as long.app
//                   has them: 8.5 times long.app's days (about 5.7 MB)
//   rules.app       32,767 recurring entries, each rule its own (about 1 MB)
#include <cstdio>
#include <exception>
#include <string>

#include "appointment_file_builder.h"
#include "platform/clock.h"

namespace {

using namespace doket::builder;
namespace chrono = std::chrono;

AppointmentFileBuilder diary(int years, std::uint64_t padding) {
  const chrono::year_month_day today = doket::local_date().value();
  const int days = 365 * years;
  // Today falls in the diary's last year, as it does in a diary in use.
  const chrono::year_month_day first{chrono::sys_days{today} - chrono::days{days - 100}};
  std::vector<DayRecordFields> records = typical_days(first, days);
  const DateBytes today_bytes = date_bytes(today);
  for (DayRecordFields& record : records) {
    const bool is_today = record.date.year == today_bytes.year &&
                          record.date.month == today_bytes.month &&
                          record.date.day == today_bytes.day;
    if (!is_today) record.padding = padding;
  }
  return AppointmentFileBuilder::file(records, typical_recurring(30));
}

// `count` appointments for today.
AppointmentFileBuilder crowded(std::size_t count) {
  return crowded_day(date_bytes(doket::local_date().value()), count, typical_recurring(30));
}

// doket-export's files. Every day a file can name, each a typical record.
AppointmentFileBuilder all_days() {
  const chrono::sys_days first{chrono::year{1900} / 1 / 1};
  const chrono::sys_days last{chrono::year{2155} / 12 / 31};
  return AppointmentFileBuilder::file(typical_days(chrono::year_month_day{first},
                                                   static_cast<int>((last - first).count()) + 1),
                                      typical_recurring(30));
}

// The most recurring entries a file holds, no two rules alike: daily, weekly,
// monthly and yearly rules, each with years of its own (from 1900 to 2027,
// for 2 to 65 years), its own weekdays and week, day or date.
AppointmentFileBuilder many_rules() {
  std::vector<RecurringEntryFields> entries;
  constexpr int count = 32767;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    const int j = i / 4;
    doket::RecurringRule rule = every_day_rule();
    rule.first_year = static_cast<std::uint8_t>(j % 128);
    rule.last_year = static_cast<std::uint8_t>(j % 128 + 1 + j / 128 % 64);
    const auto day = static_cast<std::uint8_t>(1 + j % 28);
    const auto month = static_cast<std::uint8_t>(1 + j % 12);
    // Week 96 and later: no day, so that only the date range can pass.
    const auto no_week = std::uint8_t{0x60};
    rule.weekday_pattern = 0;
    switch (i % 4) {
      case 0:  // daily, in the months from the first-month byte to December
        rule.first_month = static_cast<std::uint8_t>(1 + j % 3);
        rule.day_pattern = 0x7F;
        break;
      case 1:                   // weekly on some weekdays, from the n-th week of the month
        rule.first_month = 13;  // the date range never passes
        rule.weekday_pattern = static_cast<std::uint8_t>(1 + j % 6);
        rule.day_pattern = static_cast<std::uint8_t>(1 + j / 6 % 5);
        break;
      case 2:  // monthly, on one day
        rule.day_pattern = day | no_week;
        rule.first_day = rule.last_day = day;
        break;
      default:  // yearly, on one date
        rule.day_pattern = day | no_week;
        rule.first_day = rule.last_day = day;
        rule.first_month = rule.last_month = month;
        break;
    }
    entries.push_back({.hour = static_cast<std::int8_t>(7 + i % 12),
                       .minute = static_cast<std::int8_t>(i % 60),
                       .rule = rule,
                       .text = "Rule " + std::to_string(i + 1)});
  }
  return AppointmentFileBuilder::file({}, entries);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: make_bench_files DIR\n", stderr);
    return 2;
  }
  try {
    const std::string dir = argv[1];
    diary(1, 0).write_file(dir + "/typical.app");
    diary(30, 0).write_file(dir + "/long.app");
    diary(3, std::uint64_t{768} * 1024).write_file(dir + "/skip-heavy.app");
    crowded(3'000'000).write_file(dir + "/crowded.app");
    all_days().write_file(dir + "/all-days.app");
    many_rules().write_file(dir + "/rules.app");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_files: %s\n", error.what());
    return 1;
  }
  return 0;
}
