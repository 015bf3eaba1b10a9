/*
 * Builds the exceptions for faults in an appointment file and words their messages. The two kinds
 * that concern a field start out saying "a field", and of() returns a reworded copy once a caller
 * knows the name. The constructor runs the reason through describe(), so what() carries the kind
 * and offset while reason() stays bare.
 */
#include "appointment_file/file_error.h"

#include <utility>

namespace doket {

namespace {

// The reason of a fault said of a field: the field, then a verb that agrees
// with it.
std::string said_of(FileFault fault, const std::string& field, Number number,
                    const std::optional<ShortLength>& length) {
  const bool plural = number == Number::plural;
  const std::string is = plural ? " are " : " is ";
  if (fault == FileFault::ends_early) return field + is + "cut off by the end of the file";
  // A too-small length gives its numbers instead of a position: value 8 and minimum 9 read "is 8,
  // below 9".
  if (length) {
    return field + is + std::to_string(length->value) + ", below " +
           std::to_string(length->minimum);
  }
  return field + (plural ? " run" : " runs") + " past the end of its record";
}

}  // namespace

// The base class is initialized before the members, so describe() reads `reason` before it is
// moved into reason_.
FileError::FileError(FileFault fault, std::uint64_t offset, std::optional<ShortLength> length,
                     std::string reason)
    : std::runtime_error(describe(fault, offset, reason)),
      fault_(fault),
      offset_(offset),
      length_(length),
      reason_(std::move(reason)) {}

FileError FileError::not_appointment_file(std::uint64_t offset, std::string reason) {
  return {FileFault::not_appointment_file, offset, std::nullopt, std::move(reason)};
}

FileError FileError::ends_early(std::uint64_t offset) {
  return FileError(FileFault::ends_early, offset, std::nullopt, "").of("a field");
}

FileError FileError::outside_record(std::uint64_t offset, std::optional<ShortLength> length) {
  return FileError(FileFault::outside_record, offset, length, "").of("a field");
}

FileError FileError::read_error(std::uint64_t offset, std::string reason) {
  return {FileFault::read_error, offset, std::nullopt, std::move(reason)};
}

FileError FileError::of(const std::string& field, Number number) const {
  // The system's reason for a failed read is about no field.
  if (fault_ == FileFault::not_appointment_file || fault_ == FileFault::read_error) {
    return *this;
  }
  // The sentence is built afresh from the stored fault and length, so naming a fault again
  // replaces the earlier name instead of adding to it.
  return {fault_, offset_, length_, said_of(fault_, field, number, length_)};
}

std::string describe(FileFault fault, std::uint64_t offset, const std::string& reason) {
  if (fault == FileFault::not_appointment_file) return "not an appointment file: " + reason;
  if (fault == FileFault::read_error)
    return "read error at byte " + std::to_string(offset) + ": " + reason;
  return "damaged at byte " + std::to_string(offset) + ": " + reason;
}

}  // namespace doket
