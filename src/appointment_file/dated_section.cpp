#include "appointment_file/dated_section.h"

#include <string>

#include "appointment_file/file_error.h"
#include "console/file_text.h"

namespace doket {

namespace {

constexpr std::uint8_t end_marker_day = 0xFE;
// R, D and the three date bytes: what is read of every record.
constexpr std::int32_t record_start_length = 9;
constexpr std::uint16_t day_block_without_note = 9;

// Flags of a dated entry that announce optional bytes.
constexpr std::uint8_t flag_byte_before_hour = 0x01;
constexpr std::uint8_t flag_second_byte_before_hour = 0x10;
constexpr std::uint8_t flag_word_after_minute = 0x80;

[[noreturn]] void damaged(const ByteReader& reader, const char* what) {
  throw FileError(FileFault::damaged, reader.offset(), what);
}

void read_dated_entry(ByteReader& reader, DayList& list) {
  const std::uint8_t flags = reader.u8();
  if ((flags & flag_byte_before_hour) != 0) reader.skip(1);
  if ((flags & flag_second_byte_before_hour) != 0) reader.skip(1);
  const auto hour = static_cast<std::int8_t>(reader.u8());
  const auto minute = static_cast<std::int8_t>(reader.u8());
  if ((flags & flag_word_after_minute) != 0) reader.skip(2);
  const std::string text = reader.text(max_text_length);
  if (!text.empty()) list.add_entry(hour, minute, text);
}

// Reads the record for today that starts at `start`, whose first nine bytes
// have been read, and leaves the reader at start + length.
void read_todays_record(ByteReader& reader, std::uint64_t start, std::int32_t length,
                        std::uint16_t day_block, DayList& list, Console& console) {
  if (length < 0) damaged(reader, "negative record length");
  if (day_block < day_block_without_note) damaged(reader, "day block shorter than its fields");
  const std::uint64_t record_end = start + static_cast<std::uint64_t>(length);
  {
    const ByteReader::Limit record(reader, record_end);
    reader.skip(4);  // lead byte, a byte, a word

    std::size_t note_length = 0;
    if (day_block > day_block_without_note) {
      const std::string field = reader.bytes(day_block - day_block_without_note);
      const std::string_view note = std::string_view(field).substr(0, field.find('\0'));
      note_length = note.size();
      console.write("\n");
      write_file_text(console, note);
    }

    // The entry block is there unless exactly four bytes follow the note's
    // NUL, reckoned in 16 bits from R; a record without a note counts as if
    // an empty note and its NUL stood at offset 13.
    const auto remainder = static_cast<std::uint16_t>(static_cast<std::uint32_t>(length) -
                                                      (note_length + 1) - 17);
    if (remainder != 0 && reader.u16() > 2) {
      const auto count = static_cast<std::int16_t>(reader.u16());
      for (std::int16_t i = 0; i < count; ++i) read_dated_entry(reader, list);
    }
  }
  // Trust R alone for where the next record starts: E and N may disagree
  // with the entries, R cannot without breaking every reader of the file.
  reader.skip_to(record_end);
}

}  // namespace

void scan_dated_section(ByteReader& reader, const Today& today, DayList& list,
                        Console& console) {
  for (;;) {
    const std::uint64_t start = reader.offset();
    const auto length = static_cast<std::int32_t>(reader.u32());
    const std::uint16_t day_block = reader.u16();
    const auto year = static_cast<std::int8_t>(reader.u8());
    const auto month = static_cast<std::int8_t>(reader.u8());
    const auto day = static_cast<std::int8_t>(reader.u8());

    if (year == today.year && month == today.month && day == today.day) {
      read_todays_record(reader, start, length, day_block, list, console);
    } else if (static_cast<std::uint8_t>(day) == end_marker_day) {
      return;
    } else {
      if (length < record_start_length) damaged(reader, "record length below 9");
      reader.skip(static_cast<std::uint64_t>(length - record_start_length));
    }
  }
}

}  // namespace doket
