#include "appointment_file/dated_section.h"

#include <string>

namespace doket {

namespace {

constexpr std::uint8_t end_marker_day = 0xFE;
// R, D and the three date bytes: what is read of every record.
constexpr std::int32_t record_start_length = 9;
constexpr std::uint16_t day_block_without_note = 9;
constexpr std::size_t entry_block_length_size = 2;

// Flags of a dated entry that announce optional bytes.
constexpr std::uint8_t flag_byte_before_hour = 0x01;
constexpr std::uint8_t flag_second_byte_before_hour = 0x10;
constexpr std::uint8_t flag_word_after_minute = 0x80;

// A record being read: where it starts and ends, and what it is called in
// a diagnostic.
struct Record {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  DateBytes date;

  [[nodiscard]] std::string name() const {
    return "the record for " + format_date_bytes(date) + " at byte " + std::to_string(start);
  }
};

// A field of a record, as a diagnostic names it. Named without a string of
// its own, since most records are read without a fault: an entry's field
// is "entry N", with N its place from 1.
struct Field {
  std::string_view name;
  Number number = Number::singular;
  int entry = 0;

  [[nodiscard]] std::string text() const {
    return entry > 0 ? "entry " + std::to_string(entry) : std::string(name);
  }
};

// The reader's fault with the field and the record named.
FileError named(const FileError& fault, const Field& field, const Record& record) {
  return fault.of(field.text() + " of " + record.name(), field.number);
}

// The entry's text lies in the reader's buffer, or in spill.
DatedEntry read_dated_entry(ByteReader& reader, std::size_t text_limit, std::string& spill) {
  DatedEntry entry;
  entry.offset = reader.offset();
  const std::uint8_t flags = reader.u8();
  if ((flags & flag_byte_before_hour) != 0) reader.skip(1);
  if ((flags & flag_second_byte_before_hour) != 0) reader.skip(1);
  entry.hour = static_cast<std::int8_t>(reader.u8());
  entry.minute = static_cast<std::int8_t>(reader.u8());
  if ((flags & flag_word_after_minute) != 0) reader.skip(2);
  entry.text = reader.text(text_limit, spill);
  return entry;
}

// Reads the fields of a wanted record after its first nine bytes, up to
// its end at most. `field` names what is being read, for diagnostics.
void read_record_fields(ByteReader& reader, const Record& record, std::uint16_t day_block,
                        std::int32_t length, DayRecordVisitor& visitor, std::size_t text_limit,
                        Field& field) {
  field = {"the day block length"};
  if (day_block < day_block_without_note) {
    throw FileError::outside_record(record.start + 4,
                                    ShortLength{day_block, day_block_without_note});
  }
  field = {"the bytes after the date", Number::plural};
  reader.skip(4);  // lead byte, a byte, a word

  std::size_t note_length = 0;
  if (day_block > day_block_without_note) {
    field = {"the day note"};
    std::string spill;
    const std::string_view text = reader.bytes(day_block - day_block_without_note, spill);
    const std::string_view note = text.substr(0, text.find('\0'));
    note_length = note.size();
    visitor.note(record.date, note, record.start);
  }

  // The entry block is there unless exactly four bytes follow the note's
  // NUL, reckoned in 16 bits from R; a record without a note counts as if
  // an empty note and its NUL stood at offset 13. A record too short to
  // hold even E has no entry block.
  const auto remainder =
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(length) - (note_length + 1) - 17);
  if (remainder == 0 || record.end - reader.offset() < entry_block_length_size) return;
  field = {"the entry block length"};
  if (reader.u16() <= 2) return;
  field = {"the entry count"};
  const auto count = static_cast<std::int16_t>(reader.u16());
  std::string spill;
  for (std::int16_t i = 0; i < count; ++i) {
    field = {.entry = i + 1};
    DatedEntry entry = read_dated_entry(reader, text_limit, spill);
    entry.place = i + 1;
    if (!entry.text.empty()) visitor.entry(record.date, entry);
  }
}

// Reads a wanted record whose first nine bytes have been read and leaves
// the reader at its end, start + R.
void read_record(ByteReader& reader, const Record& record, std::uint16_t day_block,
                 std::int32_t length, DayRecordVisitor& visitor, std::size_t text_limit) {
  Field field;
  try {
    const ByteReader::Limit limit(reader, record.end);
    read_record_fields(reader, record, day_block, length, visitor, text_limit, field);
  } catch (const FileError& fault) {
    // The end of the file is the end of the scan; a field that does not
    // fit its record costs only the rest of the record, since R alone says
    // where the next one starts.
    if (fault.fault() == FileFault::ends_early || fault.fault() == FileFault::read_error) {
      throw named(fault, field, record);
    }
    visitor.damaged(named(fault, field, record));
  }
  // Trust R alone for where the next record starts: E and N may disagree
  // with the entries, R cannot without breaking every reader of the file.
  try {
    reader.skip_to(record.end);
  } catch (const FileError& fault) {
    throw named(fault, {"the record length"}, record);
  }
}

}  // namespace

void scan_dated_section(ByteReader& reader, DayRecordVisitor& visitor, std::size_t text_limit) {
  for (;;) {
    Record record;
    record.start = reader.offset();
    std::int32_t length = 0;
    std::uint16_t day_block = 0;
    try {
      length = static_cast<std::int32_t>(reader.u32());
      day_block = reader.u16();
      record.date.year = reader.u8();
      record.date.month = reader.u8();
      record.date.day = reader.u8();
    } catch (const FileError& fault) {
      throw fault.of("the day record at byte " + std::to_string(record.start));
    }
    if (record.date.day == end_marker_day) return;
    if (length < record_start_length) {
      throw FileError::outside_record(record.start, ShortLength{length, record_start_length})
          .of("the record length of " + record.name());
    }
    record.end = record.start + static_cast<std::uint64_t>(length);
    if (visitor.wants(record.date, record.start)) {
      read_record(reader, record, day_block, length, visitor, text_limit);
    } else {
      try {
        reader.skip(static_cast<std::uint64_t>(length - record_start_length));
      } catch (const FileError& fault) {
        throw named(fault, {"the record length"}, record);
      }
    }
  }
}

}  // namespace doket
