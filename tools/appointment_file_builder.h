// Writes appointment files, sound or deliberately malformed, for the sample,
// the tests and the benchmark.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appointment_file/date_bytes.h"
#include "appointment_file/recurring_section.h"

namespace doket::builder {

using DateBytes = doket::DateBytes;

DateBytes date_bytes(std::chrono::year_month_day date);

struct HeaderFields {
  std::uint8_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t lead = 0;
  std::uint16_t date_block_length = 2;  // above 2: three date bytes follow
  std::string signature_field = std::string("CALENDAR 3/87\0", 14);
  // Defaults to the field's size + 2.
  std::optional<std::uint16_t> signature_length;
};

struct DatedEntryFields {
  std::uint8_t flags = 0;  // 01h, 10h and 80h add optional bytes
  std::int8_t hour = 0;
  std::int8_t minute = 0;
  std::string text;  // written with a NUL after it
};

struct DayRecordFields {
  DateBytes date;
  // The note, written with a NUL after it unless note_terminated is false.
  std::optional<std::string> note;
  bool note_terminated = true;
  std::vector<DatedEntryFields> entries;
  bool entry_block = true;    // false: no E, N or entries at all
  std::uint64_t padding = 0;  // zero bytes after the entry block, inside R
  // Length fields written in place of the computed ones.
  std::optional<std::int32_t> record_length;
  std::optional<std::uint16_t> day_block_length;
  std::optional<std::uint16_t> entry_block_length;
  std::optional<std::int16_t> entry_count;
};

struct RecurringEntryFields {
  std::int8_t hour = 0;
  std::int8_t minute = 0;
  RecurringRule rule;
  std::string text;  // written with a NUL after it
};

// A rule that matches every day: all patterns FFh, from 0/0/0 to FFh/12/31.
RecurringRule every_day_rule();

// Records for `count` days from `first` on, as a busy diary holds them: three
// timed entries on most days, two on every tenth, a note one day in five.
std::vector<DayRecordFields> typical_days(std::chrono::year_month_day first, int count);

// `count` recurring entries of the usual kinds: daily, weekly, monthly and
// yearly ones.
std::vector<RecurringEntryFields> typical_recurring(int count);

class AppointmentFileBuilder;

// A file whose one day holds `count` appointments ("Appointment 0", ... at
// times that vary), in records of 32767, the most a record's 16-bit count
// holds; then the recurring entries.
AppointmentFileBuilder crowded_day(DateBytes date, std::size_t count,
                                   const std::vector<RecurringEntryFields>& recurring = {});

class AppointmentFileBuilder {
 public:
  AppointmentFileBuilder& header(const HeaderFields& layout = {});
  AppointmentFileBuilder& day(const DayRecordFields& layout);
  // The record whose day byte FEh ends the dated section.
  AppointmentFileBuilder& end_marker(std::uint8_t year = 0, std::uint8_t month = 0);
  // The recurring section; count defaults to entries.size().
  AppointmentFileBuilder& recurring(const std::vector<RecurringEntryFields>& entries,
                                    std::optional<std::int16_t> count = std::nullopt);
  AppointmentFileBuilder& raw(std::string_view bytes);

  // A sound file: header, the records, end marker, recurring section.
  static AppointmentFileBuilder file(const std::vector<DayRecordFields>& days,
                                     const std::vector<RecurringEntryFields>& recurring = {});

  // The whole file, padding as zero bytes.
  [[nodiscard]] std::string bytes() const;
  [[nodiscard]] std::uint64_t size() const;
  // Writes the file; padding becomes holes, so large padding costs no disk.
  void write_file(const std::string& path) const;

 private:
  struct Chunk {
    std::string bytes;
    std::uint64_t zeros_after = 0;
  };
  std::string& current();
  std::vector<Chunk> chunks_{Chunk{}};
};

}  // namespace doket::builder
