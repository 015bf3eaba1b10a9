/*
 * Turns plain field structs into the bytes of an appointment file, and makes up typical or very
 * large sets of records to fill one. Each section is appended to the last of a list of chunks, a
 * chunk being bytes followed by a count of zeros, so that large padding is held as a number. The
 * sections land in the order they are called and nothing checks that order; file() gives the sound
 * one: header, days, end marker, recurring entries. Lengths and counts are computed unless the
 * caller overrides them, which changes the number written and not the data around it.
 */
#include "appointment_file_builder.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

namespace doket::builder {

namespace {

// Bytes the reader never looks at get values of their own, so that a reader
// that takes them for a field shows it.
constexpr char filler = '\x5A';

void put_u8(std::string& out, std::uint8_t value) { out += static_cast<char>(value); }

// Low byte first: 1234h is written as 34h 12h. put_u32 builds on this with the low word first.
void put_u16(std::string& out, std::uint16_t value) {
  put_u8(out, static_cast<std::uint8_t>(value & 0xFF));
  put_u8(out, static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

void put_text(std::string& out, std::string_view text) {
  out += text;
  out += '\0';
}

// The flags decide where optional bytes go: 01h and 10h add one each before the hour, 80h adds two
// after the minute. Flags 91h thus give the flags, two fillers, hour, minute, two fillers, then
// the text.
std::string dated_entry(const DatedEntryFields& layout) {
  std::string out;
  put_u8(out, layout.flags);
  if ((layout.flags & 0x01) != 0) out += filler;
  if ((layout.flags & 0x10) != 0) out += filler;
  put_u8(out, static_cast<std::uint8_t>(layout.hour));
  put_u8(out, static_cast<std::uint8_t>(layout.minute));
  if ((layout.flags & 0x80) != 0) out.append(2, filler);
  put_text(out, layout.text);
  return out;
}

}  // namespace

DateBytes date_bytes(std::chrono::year_month_day date) {
  // The year is counted from 1900 in one byte: 2026 becomes 126, 2155 becomes 255, and 2156 wraps
  // to 0.
  return DateBytes{static_cast<std::uint8_t>((static_cast<int>(date.year()) - 1900) & 0xFF),
                   static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
                   static_cast<std::uint8_t>(static_cast<unsigned>(date.day()))};
}

RecurringRule every_day_rule() {
  RecurringRule rule;
  rule.year_pattern = rule.month_pattern = rule.day_pattern = rule.weekday_pattern = 0xFF;
  rule.last_year = 0xFF;
  rule.last_month = 12;
  rule.last_day = 31;
  return rule;
}

std::vector<DayRecordFields> typical_days(std::chrono::year_month_day first, int count) {
  static constexpr std::array<std::string_view, 6> texts = {"Team meeting",  "Lunch, client",
                                                            "Call the bank", "Dentist",
                                                            "Figures due",   "Train"};
  std::vector<DayRecordFields> days;
  // A negative count would turn into a huge size here and make reserve throw.
  days.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Adding to sys_days carries over month and year ends, so the day after 31 January is 1
    // February.
    DayRecordFields day{.date = date_bytes(std::chrono::sys_days{first} + std::chrono::days{i})};
    if (i % 5 == 0) day.note = "Report due";
    // Day 9 is the first with two entries: "Dentist" at 09:15 and "Figures due" at 12:15. Hours
    // rise by three within a day, so the entries are in time order.
    const int entries = i % 10 == 9 ? 2 : 3;
    for (int e = 0; e < entries; ++e) {
      day.entries.push_back({.hour = static_cast<std::int8_t>(9 + 3 * e),
                             .minute = static_cast<std::int8_t>(15 * (i % 4)),
                             .text = std::string(texts[static_cast<std::size_t>(i + e) % 6])});
    }
    days.push_back(std::move(day));
  }
  return days;
}

std::vector<RecurringEntryFields> typical_recurring(int count) {
  std::vector<RecurringEntryFields> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    RecurringRule rule = every_day_rule();
    switch (i % 4) {
      case 0:  // daily
        break;
      case 1:  // weekly, on one weekday: the date range never passes
        // First month 13 lies above last month 12, so no month is within both bounds and only the
        // patterns are left to match.
        rule.first_month = 13;
        rule.weekday_pattern = static_cast<std::uint8_t>(i % 7);
        rule.day_pattern = 1;
        break;
      case 2:  // monthly, on one day
        // The remainder keeps the day within 1 to 28, so it exists in every month, February
        // included. Entry 2 falls on the 3rd.
        rule.day_pattern = static_cast<std::uint8_t>(i % 28 + 1);
        rule.weekday_pattern = 0;
        rule.first_day = rule.last_day = rule.day_pattern;
        break;
      default:  // yearly, on one date
        // Entry 3 gets 4 April, entry 7 gets 8 August and entry 15 gets 16 April.
        rule.month_pattern = static_cast<std::uint8_t>(i % 12 + 1);
        rule.day_pattern = static_cast<std::uint8_t>(i % 28 + 1);
        rule.weekday_pattern = 0;
        rule.first_month = rule.last_month = rule.month_pattern;
        rule.first_day = rule.last_day = rule.day_pattern;
        break;
    }
    entries.push_back({.hour = static_cast<std::int8_t>(7 + i % 12),
                       .minute = static_cast<std::int8_t>(i % 60),
                       .rule = rule,
                       .text = "Recurring appointment " + std::to_string(i + 1)});
  }
  return entries;
}

AppointmentFileBuilder crowded_day(DateBytes date, std::size_t count,
                                   const std::vector<RecurringEntryFields>& recurring) {
  // day() writes the entry count as a signed 16-bit number, so a larger list is split over records
  // of the same date: 40000 appointments make records of 32767 and 7233. A count of zero makes no
  // day record.
  constexpr std::size_t per_record = 32767;
  AppointmentFileBuilder file;
  file.header();
  for (std::size_t first = 0; first < count; first += per_record) {
    DayRecordFields record{.date = date};
    for (std::size_t i = first; i < std::min(count, first + per_record); ++i) {
      // Numbering runs on across records, and times repeat after 120 entries. They are not in
      // ascending order: 23:23 is followed by 00:24.
      record.entries.push_back({.hour = static_cast<std::int8_t>(i % 24),
                                .minute = static_cast<std::int8_t>(i % 60),
                                .text = "Appointment " + std::to_string(i)});
    }
    file.day(record);
  }
  file.end_marker().recurring(recurring);
  return file;
}

// There is always a chunk, as the list starts with one. The reference dies when a chunk is added,
// so fetch it anew after day() has written padding.
std::string& AppointmentFileBuilder::current() { return chunks_.back().bytes; }

AppointmentFileBuilder& AppointmentFileBuilder::header(const HeaderFields& layout) {
  std::string& out = current();
  put_u32(out, 0x5A5A5A5A);  // record length, not looked at
  put_u16(out, 0x5A5A);      // block length, not looked at
  put_u8(out, layout.year);
  put_u8(out, layout.month);
  put_u8(out, layout.day);
  put_u8(out, layout.lead);
  put_u16(out, layout.date_block_length);
  // Any length above 2 adds exactly three bytes, whatever the number says.
  if (layout.date_block_length > 2) out.append(3, filler);
  // The length counts its own two bytes: the default field of 14 gives 16.
  put_u16(out, layout.signature_length.value_or(
                   static_cast<std::uint16_t>(layout.signature_field.size() + 2)));
  out += layout.signature_field;
  put_u32(out, 0x5A5A5A5A);
  return *this;
}

AppointmentFileBuilder& AppointmentFileBuilder::day(const DayRecordFields& layout) {
  std::string note_field;
  if (layout.note) {
    note_field = *layout.note;
    if (layout.note_terminated) note_field += '\0';
  }
  std::string entries;
  for (const DatedEntryFields& entry : layout.entries) entries += dated_entry(entry);
  std::string entry_block;
  if (layout.entry_block) {
    // The block length counts itself and the entry count, so no entries gives 4. It holds the low
    // 16 bits of a larger size.
    put_u16(entry_block,
            layout.entry_block_length.value_or(static_cast<std::uint16_t>(4 + entries.size())));
    put_u16(entry_block, static_cast<std::uint16_t>(layout.entry_count.value_or(
                             static_cast<std::int16_t>(layout.entries.size()))));
    entry_block += entries;
  }
  // Nine is the length field (2), the date (3) and the four fillers. A note "Report due" with its
  // NUL adds 11, making 20; with an empty entry block and no padding, the record length is 4 + 20
  // + 4 = 28.
  const auto day_block = static_cast<std::uint16_t>(9 + note_field.size());
  const std::uint64_t length = 4 + day_block + entry_block.size() + layout.padding;

  std::string& out = current();
  put_u32(out, static_cast<std::uint32_t>(
                   layout.record_length.value_or(static_cast<std::int32_t>(length))));
  put_u16(out, layout.day_block_length.value_or(day_block));
  put_u8(out, layout.date.year);
  put_u8(out, layout.date.month);
  put_u8(out, layout.date.day);
  out.append(4, filler);  // lead byte, a byte, a word
  out += note_field;
  out += entry_block;
  if (layout.padding > 0) {
    // The zeros belong after this chunk's bytes, so whatever is appended next needs a new chunk.
    // Adding it invalidates `out`, which must not be used below.
    chunks_.back().zeros_after = layout.padding;
    chunks_.emplace_back();
  }
  return *this;
}

AppointmentFileBuilder& AppointmentFileBuilder::end_marker(std::uint8_t year, std::uint8_t month) {
  std::string& out = current();
  // The nine bytes written are the record length (4), the block length (2) and the date (3); a day
  // record's four fillers are left out.
  put_u32(out, 9);
  put_u16(out, 9);
  put_u8(out, year);
  put_u8(out, month);
  put_u8(out, 0xFE);
  return *this;
}

AppointmentFileBuilder& AppointmentFileBuilder::recurring(
    const std::vector<RecurringEntryFields>& entries, std::optional<std::int16_t> count) {
  std::string& out = current();
  out.append(3, filler);  // lead byte, two bytes
  put_u16(out,
          static_cast<std::uint16_t>(count.value_or(static_cast<std::int16_t>(entries.size()))));
  for (const RecurringEntryFields& entry : entries) {
    out.append(3, filler);  // flags, two bytes
    put_u8(out, static_cast<std::uint8_t>(entry.hour));
    put_u8(out, static_cast<std::uint8_t>(entry.minute));
    out.append(2, filler);
    const RecurringRule& rule = entry.rule;
    // These ten bytes go out in file order; the reader depends on it, so keep the sequence.
    for (const std::uint8_t byte :
         {rule.year_pattern, rule.month_pattern, rule.day_pattern, rule.weekday_pattern,
          rule.first_year, rule.first_month, rule.first_day, rule.last_year, rule.last_month,
          rule.last_day}) {
      put_u8(out, byte);
    }
    put_text(out, entry.text);
  }
  return *this;
}

AppointmentFileBuilder& AppointmentFileBuilder::raw(std::string_view bytes) {
  current() += bytes;
  return *this;
}

AppointmentFileBuilder AppointmentFileBuilder::file(
    const std::vector<DayRecordFields>& days, const std::vector<RecurringEntryFields>& recurring) {
  AppointmentFileBuilder builder;
  builder.header();
  for (const DayRecordFields& day : days) builder.day(day);
  builder.end_marker().recurring(recurring);
  return builder;
}

std::string AppointmentFileBuilder::bytes() const {
  std::string out;
  for (const Chunk& chunk : chunks_) {
    out += chunk.bytes;
    // Padding takes real memory here, unlike in size() and write_file().
    out.append(chunk.zeros_after, '\0');
  }
  return out;
}

std::uint64_t AppointmentFileBuilder::size() const {
  std::uint64_t total = 0;
  for (const Chunk& chunk : chunks_) total += chunk.bytes.size() + chunk.zeros_after;
  return total;
}

void AppointmentFileBuilder::write_file(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The zeros since the last byte written: a padded record is followed by a
  // fresh chunk, empty when nothing comes after the record.
  std::uint64_t trailing_zeros = 0;
  for (const Chunk& chunk : chunks_) {
    out.write(chunk.bytes.data(), static_cast<std::streamsize>(chunk.bytes.size()));
    out.seekp(static_cast<std::streamoff>(chunk.zeros_after), std::ios::cur);
    // Reset before adding: bytes in this chunk end the earlier run of zeros, while an empty chunk
    // lets it go on.
    if (!chunk.bytes.empty()) trailing_zeros = 0;
    trailing_zeros += chunk.zeros_after;
  }
  // A hole at the very end would not count in the file's size.
  if (trailing_zeros > 0) {
    // With 30 bytes and 100 zeros the position is 130; stepping back and writing one zero at 129
    // makes the file 130 bytes long, as size() says.
    out.seekp(-1, std::ios::cur);
    out.put('\0');
  }
  // Stream errors stick, so this one check also catches a failed open or an earlier failed write.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace doket::builder
