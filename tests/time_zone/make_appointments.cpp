// make_appointments OUT: writes an appointment file of the timed entries
// that standard input lists, one a line, "YYYY-MM-DD HH:MM TEXT", days in
// ascending order: what the zone tests export and read back.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "appointment_file_builder.h"

int main(int argc, char* argv[]) {
  using namespace doket::builder;
  namespace chrono = std::chrono;
  if (argc != 2) {
    std::fputs("usage: make_appointments OUT < LINES\n", stderr);
    return 1;
  }
  std::vector<DayRecordFields> days;
  std::string line;
  std::string last_day;
  while (std::getline(std::cin, line)) {
    if (line.size() < 17 || line[4] != '-' || line[7] != '-' || line[10] != ' ' ||
        line[13] != ':' || line[16] != ' ') {
      std::fprintf(stderr, "make_appointments: not YYYY-MM-DD HH:MM TEXT: %s\n", line.c_str());
      return 1;
    }
    const std::string day = line.substr(0, 10);
    if (day != last_day) {
      const chrono::year_month_day date{
          chrono::year{std::stoi(line.substr(0, 4))},
          chrono::month{static_cast<unsigned>(std::stoi(line.substr(5, 2)))},
          chrono::day{static_cast<unsigned>(std::stoi(line.substr(8, 2)))}};
      days.push_back({.date = date_bytes(date)});
      last_day = day;
    }
    days.back().entries.push_back({.hour = static_cast<std::int8_t>(std::stoi(line.substr(11, 2))),
                                   .minute =
                                       static_cast<std::int8_t>(std::stoi(line.substr(14, 2))),
                                   .text = line.substr(17)});
  }
  AppointmentFileBuilder::file(days).write_file(argv[1]);
  return 0;
}
