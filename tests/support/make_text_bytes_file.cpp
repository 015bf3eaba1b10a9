// make_text_bytes_file PATH YYYY-MM-DD: writes an appointment file whose one
// record, for that day, holds every byte but NUL (which ends a text) in its
// texts: a note of bytes 01h to FFh in order, and an appointment for each
// byte, its text that byte alone, byte k at minute k - 1 of the day
// (00:00 for 01h, 04:14 for FFh). What a test of the texts' conversion runs
// the program on.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "appointment_file_builder.h"

int main(int argc, char* argv[]) {
  using namespace doket::builder;
  namespace chrono = std::chrono;
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (argc != 3 || std::sscanf(argv[2], "%4u-%2u-%2u", &year, &month, &day) != 3) {
    std::fputs("usage: make_text_bytes_file PATH YYYY-MM-DD\n", stderr);
    return 2;
  }
  const chrono::year_month_day date{chrono::year{static_cast<int>(year)}, chrono::month{month},
                                    chrono::day{day}};
  DayRecordFields record{.date = date_bytes(date), .note = std::string()};
  for (int byte = 1; byte <= 0xFF; ++byte) {
    record.note->push_back(static_cast<char>(byte));
    record.entries.push_back({.hour = static_cast<std::int8_t>((byte - 1) / 60),
                              .minute = static_cast<std::int8_t>((byte - 1) % 60),
                              .text = std::string(1, static_cast<char>(byte))});
  }
  try {
    AppointmentFileBuilder::file({record}).write_file(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_text_bytes_file: %s\n", error.what());
    return 1;
  }
  return 0;
}
