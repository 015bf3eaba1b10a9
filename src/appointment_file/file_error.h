// What can be wrong with an appointment file, as one exception type with one
// factory for each kind of fault.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace doket {

enum class FileFault {
  // The header is not that of an appointment file.
  not_appointment_file,
  // The data ends before a field that should be there.
  ends_early,
  // A field passes the end of the record that holds it, or a length
  // points backwards.
  outside_record,
  // The system could not read the file (a device error): what was read
  // before is all there is.
  read_error,
};

// A length field too small for what it must hold ("is 8, below 9").
struct ShortLength {
  std::int64_t value = 0;
  std::int64_t minimum = 0;
};

// Whether a field's name is singular ("the entry count") or plural ("the
// bytes after the date"): the verb of the message agrees with it.
enum class Number { singular, plural };

class FileError : public std::runtime_error {
 public:
  // At offset the header is not an appointment file's; reason says why, as
  // a whole sentence ("the signature at byte 14 is not ...").
  static FileError not_appointment_file(std::uint64_t offset, std::string reason);
  // The data ends at offset, inside the field being read.
  static FileError ends_early(std::uint64_t offset);
  // At offset the field being read passes the end of its record; with a
  // length, the field is a length below the least its fields take, so the
  // end it gives would lie before them.
  static FileError outside_record(std::uint64_t offset,
                                  std::optional<ShortLength> length = std::nullopt);
  // The system could not read the file at offset; reason is the system's.
  static FileError read_error(std::uint64_t offset, std::string reason);

  // The same fault said of the field it concerns, named in full ("the day
  // note of the record for 2026-12-22 at byte 40"): "... runs past the end
  // of its record". Until named, a fault speaks of "a field"; the faults
  // given a whole reason keep it.
  [[nodiscard]] FileError of(const std::string& field, Number number = Number::singular) const;

  [[nodiscard]] FileFault fault() const { return fault_; }
  // Where in the file the fault was met.
  [[nodiscard]] std::uint64_t offset() const { return offset_; }
  // What is wrong, without the kind and offset that what() puts first.
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  FileError(FileFault fault, std::uint64_t offset, std::optional<ShortLength> length,
            std::string reason);

  FileFault fault_;
  std::uint64_t offset_;
  std::optional<ShortLength> length_;  // for outside_record, what the length is
  std::string reason_;
};

// The fault as a diagnostic says it: "not an appointment file: REASON",
// "damaged at byte N: REASON", "read error at byte N: REASON" (the
// system's).
// (what() says the same.)
std::string describe(FileFault fault, std::uint64_t offset, const std::string& reason);

}  // namespace doket
