// Records written out byte by byte rather than by the builder, so that the
// reader and the builder cannot share a layout mistake unnoticed. Bytes that
// are not looked at each get a value of their own: a reader that takes one
// of them for a field shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appointment_file/dated_section.h"
#include "appointment_file/file_error.h"
#include "appointment_file/header.h"
#include "appointment_file/recurring_section.h"
#include "appointment_file_builder.h"
#include "schedule/todays_scans.h"
#include "support/day_list_text.h"
#include "support/memory_console.h"
#include "support/memory_source.h"

namespace doket {
namespace {

using builder::AppointmentFileBuilder;
using namespace std::chrono;

// 22 December 2026, a Tuesday: year byte 126 (7Eh), month 0Ch, day 16h.
const Today tuesday = make_today(2026y / December / 22);
const DamageReport no_damage = [](const FileError& fault) { ADD_FAILURE() << fault.what(); };

// The bytes of a string literal, its NULs included, the one the compiler
// adds left out.
template <std::size_t size>
std::string literal(const char (&bytes)[size]) {
  return std::string(bytes, size - 1);
}

const std::string other_days_record = literal(
    "\x10\x00\x00\x00"                // R = 16
    "\x09\x00"                        // D = 9: no note
    "\x7E\x0C\x15"                    // 21 December 2026
    "\xB1\xB2\xB3\xB4\xB5\xB6\xB7");  // the rest of R, skipped unread

const std::string todays_record = literal(
    "\x30\x00\x00\x00"  // R = 48
    "\x0E\x00"          // D = 14: 9 and the note with its NUL
    "\x7E\x0C\x16"      // 22 December 2026
    "\xA1\xA2\xA3\xA4"  // lead byte, a byte, a word
    "Plan\x00"          // the day note
    "\x1B\x00"          // E = 27: E, N and the two entries
    "\x02\x00"          // N = 2
    "\x91"              // flags 91h: every optional byte is there
    "\xC1"              // for flag 01h
    "\xC2"              // for flag 10h
    "\x0E\x1E"          // 14:30
    "\xC3\xC4"          // for flag 80h
    "Dentist\x00"
    "\x00"      // flags 0
    "\x09\x05"  // 09:05
    "Post\x00"
    "\xEE\xEE\xEE");  // inside R after the entries, skipped

const std::string end_marker = literal(
    "\x09\x00\x00\x00"  // R = 9
    "\x09\x00"          // D = 9
    "\x00\x00\xFE");    // day FEh

const std::string recurring_section = literal(
    "\xD1"          // lead byte
    "\xD2\xD3"      // not looked at
    "\x01\x00"      // N = 1
    "\xE1"          // flags
    "\xE2\xE3"      // not looked at
    "\x10\x2D"      // 16:45
    "\xE4\xE5"      // not looked at
    "\x7E\x0C\x16"  // year, month and day patterns: today's own bits
    "\x00"          // weekday pattern 0: the weekday rule fails on a Tuesday
    "\x7E\x0C\x14"  // first date: 20 December 2026
    "\x7E\x0C\x18"  // last date: 24 December 2026
    "Gym\x00");

using testing::describe;

TEST(LiteralBytes, BothScansReadEveryFieldWhereItStands) {
  AppointmentFileBuilder file;
  file.header();
  const std::uint64_t first_record = file.size();
  file.raw(other_days_record).raw(todays_record).raw(end_marker).raw(recurring_section).raw("\x77");
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  testing::MemoryConsole console;
  DayList list;

  check_header(reader);
  ASSERT_EQ(reader.offset(), first_record);
  scan_dated_section(reader, tuesday, list, console, no_damage);
  EXPECT_EQ(console.output(), "\nPlan");
  EXPECT_EQ(describe(list), (std::vector<std::string>{"14:30 Dentist", "9:5 Post"}));
  EXPECT_EQ(reader.offset(),
            first_record + other_days_record.size() + todays_record.size() + end_marker.size());

  scan_recurring_section(reader, tuesday, list);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"14:30 Dentist", "9:5 Post", "16:45 Gym"}));
  EXPECT_EQ(reader.offset(), file.size() - 1);
  EXPECT_EQ(reader.u8(), 0x77);
}

// Nine bytes are all a record for another day needs: R, D and its date.
TEST(LiteralBytes, RecordForAnotherDayOfNineBytesIsSkipped) {
  AppointmentFileBuilder file;
  file.raw(literal("\x09\x00\x00\x00"  // R = 9
                   "\x09\x00"          // D = 9
                   "\x7E\x0C\x15"))    // 21 December 2026
      .day({.date = {126, 12, 22}, .entries = {{.hour = 8, .text = "after"}}})
      .end_marker();
  testing::MemorySource source(file.bytes());
  ByteReader reader(source);
  testing::MemoryConsole console;
  DayList list;

  EXPECT_NO_THROW(scan_dated_section(reader, tuesday, list, console, no_damage));
  EXPECT_EQ(describe(list), std::vector<std::string>{"8:0 after"});
  EXPECT_EQ(reader.offset(), file.size());
}

}  // namespace
}  // namespace doket
