// make_sample_file PATH: writes an appointment file with appointments for
// the day it runs, so that doket has something to list on any day.
#include <chrono>
#include <cstdio>
#include <exception>

#include "appointment_file_builder.h"
#include "platform/clock.h"

namespace {

using doket::builder::AppointmentFileBuilder;
using doket::builder::date_bytes;
using doket::builder::DayRecordFields;
using doket::builder::RecurringEntryFields;
namespace chrono = std::chrono;

// Counts in sys_days, so a shift crosses month and year ends: 31 December plus 1 gives 1 January,
// and a negative count goes back.
chrono::year_month_day days_from(chrono::year_month_day date, int days) {
  return chrono::year_month_day{chrono::sys_days{date} + chrono::days{days}};
}

// Builds everything from the one date passed in, so the dated records and the rules agree even if
// midnight passes during the run.
AppointmentFileBuilder sample_for(chrono::year_month_day today) {
  const chrono::weekday weekday{chrono::sys_days{today}};

  DayRecordFields yesterday{.date = date_bytes(days_from(today, -1)),
                            .note = "Nothing of this day shows today",
                            .entries = {{.hour = 10, .minute = 0, .text = "Yesterday's meeting"}}};
  // The times stand out of order (14:15, 9:30, 12:00, 16:45), so a listing sorted by time differs
  // from one in stored order.
  DayRecordFields todays{.date = date_bytes(today),
                         .note = "Quarterly figures are due on Friday",
                         .entries = {
                             {.hour = 14, .minute = 15, .text = "Dentist, Dr. Hale"},
                             {.flags = 0x81, .hour = 9, .minute = 30, .text = "Team meeting"},
                             {.hour = 12, .minute = 0, .text = "Lunch with Sam"},
                             {.flags = 0x10, .hour = 16, .minute = 45, .text = "Call the printer"},
                         }};
  DayRecordFields tomorrow{.date = date_bytes(days_from(today, 1)),
                           .entries = {{.hour = 8, .minute = 0, .text = "Tomorrow's train"}}};
  DayRecordFields last_year{.date = date_bytes(today), .entries = {}};
  // The year byte counts from 1900, so a run in 2026 turns 126 into 125. Month and day stay equal
  // to today's, and only the year tells the two records apart.
  last_year.date.year = static_cast<std::uint8_t>(last_year.date.year - 1);
  last_year.entries = {{.hour = 11, .minute = 0, .text = "A year ago today"}};

  RecurringEntryFields every_day{
      .hour = 8, .minute = 30, .rule = doket::builder::every_day_rule(), .text = "Read the post"};
  // A weekly entry: the date range can never pass (first month 13), so the
  // weekday rule decides; week number 1 passes in every week.
  RecurringEntryFields weekly{.hour = 17, .minute = 0, .rule = {}, .text = "Water the plants"};
  weekly.rule.year_pattern = weekly.rule.month_pattern = 0xFF;
  weekly.rule.day_pattern = 1;
  // c_encoding() runs from 0 for Sunday to 6 for Saturday, so a run on a Wednesday stores 3 and
  // the entry falls on the day of the run.
  weekly.rule.weekday_pattern = static_cast<std::uint8_t>(weekday.c_encoding());
  weekly.rule.first_month = 13;
  // Another day's yearly entry: its range holds one day, not today.
  const auto other = date_bytes(days_from(today, 3));
  RecurringEntryFields yearly{.hour = 9, .minute = 0, .rule = {}, .text = "Anniversary"};
  yearly.rule = doket::builder::every_day_rule();
  yearly.rule.weekday_pattern = 0;
  // Equal first and last values narrow the range to one date: run on 30 June, it holds only 3
  // July.
  yearly.rule.first_month = yearly.rule.last_month = other.month;
  yearly.rule.first_day = yearly.rule.last_day = other.day;
  yearly.rule.month_pattern = other.month;
  yearly.rule.day_pattern = other.day;

  // last_year follows yesterday although its date is earlier, so the records are not in date
  // order.
  return AppointmentFileBuilder::file({yesterday, last_year, todays, tomorrow},
                                      {every_day, weekly, yearly});
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: make_sample_file PATH\n", stderr);
    return 2;
  }
  try {
    // The date is read once, here; an exception from this line derived from std::exception ends in
    // exit status 1, while wrong usage gives 2.
    sample_for(doket::local_date().value()).write_file(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_file: %s\n", error.what());
    return 1;
  }
  return 0;
}
