// make_seed_corpus DIR: writes the fuzzer's seed inputs, each a day prefix
// and an appointment file like those the tests build.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "appointment_file_builder.h"

namespace {

using namespace doket::builder;
using doket::RecurringRule;

// 22 December 2026, rendering bytes unless flags says UTF-8; then the file.
std::string seed(const std::string& file, std::uint8_t flags = 0) {
  // The month and day bytes are one low, as parse_fuzz_input adds one to each: 11 and 21 mean 22
  // December. They must agree with today below, or the listing is asked for another day than the
  // one the records are built around.
  return std::string{static_cast<char>(126), static_cast<char>(11), static_cast<char>(21),
                     static_cast<char>(flags)} +
         file;
}

constexpr DateBytes today{126, 12, 22};

std::vector<std::pair<std::string, std::string>> seeds() {
  std::vector<DatedEntryFields> all_flags;
  // These are the eight combinations of the bits 01h, 10h and 80h. Time and text stay the same, so
  // the entries differ in their flags alone.
  for (const int flags : {0x00, 0x01, 0x10, 0x80, 0x11, 0x81, 0x90, 0x91}) {
    all_flags.push_back(
        {.flags = static_cast<std::uint8_t>(flags), .hour = 13, .minute = 5, .text = "entry"});
  }
  RecurringRule weekly = every_day_rule();
  weekly.first_month = 13;
  weekly.weekday_pattern = 2;
  weekly.day_pattern = 2;
  RecurringRule month_0c = every_day_rule();
  month_0c.month_pattern = 0x0C;

  // Two records share today's date. The first one's note holds the control code 9Bh both as a
  // single byte and as C2 9B, its UTF-8 form (02h << 6 | 1Bh), because fuzz_listing bars it from
  // the output in either rendering.
  const std::string sound =
      AppointmentFileBuilder::file(
          {{.date = {126, 12, 21}, .note = "yesterday", .entries = {{.hour = 9, .text = "old"}}},
           {.date = today, .note = "Note \x82\x01\x9b\xc2\x9b", .entries = all_flags},
           {.date = today, .entries = {{.hour = 14, .text = "again"}, {.hour = 0, .text = ""}}}},
          {{.hour = 10, .rule = every_day_rule(), .text = "daily"},
           {.hour = 17, .minute = 30, .rule = weekly, .text = "weekly \x1b[2J"},
           {.hour = 8, .rule = month_0c, .text = "quarterly"}})
          .bytes();
  std::vector<DatedEntryFields> many;
  // Hours run from 0 to 23 and then from 0 to 6 again, so seven times of day occur twice.
  for (int i = 0; i < 31; ++i) {
    many.push_back({.hour = static_cast<std::int8_t>(i % 24), .minute = 1, .text = "x"});
  }
  AppointmentFileBuilder short_header;
  short_header.header({.date_block_length = 5, .signature_field = "CALENDAR 3/87"});
  // No seed asks for a pipe, since fuzz_listing reads each input both ways. In odd-lengths, a
  // record length of 5 is less than the nine bytes record_walk reads at the start of a record.
  return {
      {"sound", seed(sound)},
      {"sound-utf8", seed(sound, 1)},
      {"cut", seed(sound.substr(0, sound.size() - 7))},
      {"paging", seed(AppointmentFileBuilder::file({{.date = today, .entries = many}}).bytes())},
      {"empty", seed(AppointmentFileBuilder::file({}).bytes())},
      {"header-only", seed(short_header.bytes())},
      {"odd-lengths",
       seed(AppointmentFileBuilder::file(
                {{.date = today,
                  .note = "n",
                  .entries = {{.hour = 1, .text = "a"}},
                  .entry_block_length = 1},
                 {.date = today, .entries = {{.hour = 2, .text = "b"}}, .entry_count = -1},
                 {.date = {1, 1, 1}, .record_length = 5}})
                .bytes())},
  };
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: make_seed_corpus DIR\n", stderr);
    return 2;
  }
  for (const auto& [name, bytes] : seeds()) {
    // DIR must exist already: opening the stream creates the file but no directory.
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << bytes;
  }
  return 0;
}
