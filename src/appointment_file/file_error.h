// What can be wrong with an appointment file, as one exception type.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace doket {

enum class FileFault {
  // The header is not that of an appointment file.
  not_appointment_file,
  // The file ends early, or a length field points outside its record.
  damaged,
};

class FileError : public std::runtime_error {
 public:
  FileError(FileFault fault, std::uint64_t offset, const std::string& what)
      : std::runtime_error(what + " at offset " + std::to_string(offset)),
        fault_(fault),
        offset_(offset) {}

  [[nodiscard]] FileFault fault() const { return fault_; }
  // Where in the file the fault was met.
  [[nodiscard]] std::uint64_t offset() const { return offset_; }

 private:
  FileFault fault_;
  std::uint64_t offset_;
};

}  // namespace doket
