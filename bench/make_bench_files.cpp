// make_bench_files DIR: writes the benchmark's appointment files, each with
// a record for the day it runs.
//   typical.app     one year of days, 30 recurring entries (about 25 KB)
//   long.app        thirty years of the same (about 700 KB)
//   skip-heavy.app  three years whose records for other days each carry
//                   768 KiB of padding (about 800 MB, written sparse)
//   crowded.app     3 million appointments for today, more than a day's
//                   list holds (about 70 MB)
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "appointment_file_builder.h"
#include "platform/platform.h"

namespace {

using namespace doket::builder;
namespace chrono = std::chrono;

AppointmentFileBuilder diary(int years, std::uint64_t padding) {
  const chrono::year_month_day today = doket::local_date().value();
  const int days = 365 * years;
  // Today falls in the diary's last year, as it does in a diary in use.
  const chrono::year_month_day first{chrono::sys_days{today} - chrono::days{days - 100}};
  std::vector<DayRecordSpec> records = typical_days(first, days);
  const DateBytes today_bytes = date_bytes(today);
  for (DayRecordSpec& record : records) {
    const bool is_today = record.date.year == today_bytes.year &&
                          record.date.month == today_bytes.month &&
                          record.date.day == today_bytes.day;
    if (!is_today) record.padding = padding;
  }
  return AppointmentFileBuilder::file(records, typical_recurring(30));
}

// `count` appointments for today, in records of 32767 (the most a record's
// 16-bit count holds), built record by record.
AppointmentFileBuilder crowded(std::size_t count) {
  return crowded_day(date_bytes(doket::local_date().value()), count, typical_recurring(30));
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
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_files: %s\n", error.what());
    return 1;
  }
  return 0;
}
