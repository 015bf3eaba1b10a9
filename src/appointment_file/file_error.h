// What can be wrong with an appointment file, as one exception type.
#pragma once

#include <cstdint>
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
  // Today holds more appointments than the day list keeps: the file may be
  // sound, but the listing is as incomplete as a damaged file's.
  day_list_full,
  // The system could not read the file (a device error): what was read
  // before is all there is.
  read_error,
};

class FileError : public std::runtime_error {
 public:
  // reason: what is wrong, in words that name the field ("entry count of
  // the record for 2026-12-22 at byte 40 passes the end of its record").
  FileError(FileFault fault, std::uint64_t offset, std::string reason);

  [[nodiscard]] FileFault fault() const { return fault_; }
  // Where in the file the fault was met.
  [[nodiscard]] std::uint64_t offset() const { return offset_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  FileFault fault_;
  std::uint64_t offset_;
  std::string reason_;
};

// The fault as a diagnostic says it: "not an appointment file: REASON",
// "damaged at byte N: REASON", "read error at byte N: REASON" (the
// system's), or for a full day list the reason alone.
// (what() says the same.)
std::string describe(FileFault fault, std::uint64_t offset, const std::string& reason);

}  // namespace doket
