/*
 * Checks the header in file order from the reader's position and leaves the reader just past it.
 * check_fields() rejects at the first value that does not fit. check_header() turns data that ends
 * too soon into the same kind of fault, so callers need not tell a short file from a foreign one.
 */
#include "appointment_file/header.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "appointment_file/file_error.h"

namespace doket {

namespace {

constexpr std::string_view signature = "CALENDAR 3/87";

[[noreturn]] void reject(std::uint64_t offset, const std::string& reason) {
  throw FileError::not_appointment_file(offset, reason);
}

void check_fields(ByteReader& reader) {
  reader.skip(4 + 2);  // record length, block length
  constexpr std::array<std::string_view, 4> zero_bytes = {"year", "month", "day", "lead byte"};
  for (const std::string_view field : zero_bytes) {
    const std::uint64_t at = reader.offset();
    if (reader.u8() != 0) {
      reject(at,
             "the header's " + std::string(field) + " (byte " + std::to_string(at) + ") is not 0");
    }
  }
  if (reader.u16() > 2) reader.skip(3);  // L1, then a date

  const std::uint64_t length_at = reader.offset();
  const std::uint16_t signature_length = reader.u16();
  if (signature_length < 2) {
    reject(length_at, "the signature length (byte " + std::to_string(length_at) + ") is " +
                          std::to_string(signature_length) + ", below 2");
  }
  // Only the first bytes can decide the comparison: the signature and the
  // NUL that may end it. The rest of the field is skipped.
  const std::uint64_t signature_at = reader.offset();
  const std::size_t field = signature_length - 2U;
  // With a length of 20 the field is 18 bytes: 14 are compared (13 characters and a possible NUL)
  // and 4 skipped below.
  const std::size_t decisive = std::min(field, signature.size() + 1);
  const std::string start = reader.bytes(decisive);
  // c_str() cuts the text at its first NUL, so bytes after it do not matter; a 14th byte other
  // than NUL makes the text longer and fails.
  if (std::string_view(start.c_str()) != signature) {
    reject(signature_at, "the signature at byte " + std::to_string(signature_at) + " is not \"" +
                             std::string(signature) + "\"");
  }
  reader.skip(field - decisive);
  reader.skip(4);
}

}  // namespace

void check_header(ByteReader& reader) {
  try {
    check_fields(reader);
  } catch (const FileError& error) {
    // A read error passes through unchanged, since it does not show that the header is wrong.
    if (error.fault() == FileFault::not_appointment_file ||
        error.fault() == FileFault::read_error) {
      throw;
    }
    reject(error.offset(),
           "the file ends inside its header, at byte " + std::to_string(error.offset()));
  }
}

}  // namespace doket
