#include "appointment_file/file_error.h"

#include <utility>

namespace doket {

FileError::FileError(FileFault fault, std::uint64_t offset, std::string reason)
    : std::runtime_error(describe(fault, offset, reason)),
      fault_(fault),
      offset_(offset),
      reason_(std::move(reason)) {}

std::string describe(FileFault fault, std::uint64_t offset, const std::string& reason) {
  if (fault == FileFault::not_appointment_file) return "not an appointment file: " + reason;
  if (fault == FileFault::day_list_full) return reason;
  if (fault == FileFault::read_error) return "read error at byte " + std::to_string(offset) + ": " + reason;
  return "damaged at byte " + std::to_string(offset) + ": " + reason;
}

}  // namespace doket
