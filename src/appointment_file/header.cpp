#include "appointment_file/header.h"

#include <algorithm>
#include <string_view>

#include "appointment_file/file_error.h"

namespace doket {

namespace {

constexpr std::string_view signature = "CALENDAR 3/87";

[[noreturn]] void reject(const ByteReader& reader) {
  throw FileError(FileFault::not_appointment_file, reader.offset(), "not an appointment file");
}

void check_fields(ByteReader& reader) {
  reader.skip(4 + 2);  // record length, block length
  for (int date_and_lead_bytes = 0; date_and_lead_bytes < 4; ++date_and_lead_bytes) {
    if (reader.u8() != 0) reject(reader);
  }
  if (reader.u16() > 2) reader.skip(3);  // L1, then a date

  const std::uint16_t signature_length = reader.u16();
  if (signature_length < 2) reject(reader);
  // Only the first bytes can decide the comparison: the signature and the
  // NUL that may end it. The rest of the field is skipped.
  const std::size_t field = signature_length - 2U;
  const std::size_t decisive = std::min(field, signature.size() + 1);
  const std::string start = reader.bytes(decisive);
  if (std::string_view(start.c_str()) != signature) reject(reader);
  reader.skip(field - decisive);
  reader.skip(4);
}

}  // namespace

void check_header(ByteReader& reader) {
  try {
    check_fields(reader);
  } catch (const FileError& error) {
    if (error.fault() == FileFault::not_appointment_file) throw;
    throw FileError(FileFault::not_appointment_file, error.offset(), "file ends inside its header");
  }
}

}  // namespace doket
