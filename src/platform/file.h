// The appointment file as each system opens it. Implemented once in posix/
// and once in windows/.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "appointment_file/byte_source.h"
#include "platform/opened.h"

namespace doket {

// Which file an open file is: two opens of the same file, by any name or
// link, have the same identity (device and inode on POSIX, volume and file
// index on Windows).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool known = false;  // false: nothing is the same file as it
};

// Whether a and b are known and the same file.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// The appointment file open for reading: its bytes, and what the system
// knows of the file.
class AppointmentFile : public ByteSource {
 public:
  // When the file was last written.
  [[nodiscard]] std::chrono::sys_seconds modified() const { return modified_; }
  [[nodiscard]] const FileIdentity& identity() const { return identity_; }

 protected:
  AppointmentFile(std::chrono::sys_seconds modified, FileIdentity identity)
      : modified_(modified), identity_(identity) {}

 private:
  std::chrono::sys_seconds modified_;
  FileIdentity identity_;
};

// Opens path, exactly as typed, for reading in binary mode, without reading
// from it and without waiting for a FIFO's writer. A regular file is read at
// a position of its own and can seek; a pipe, FIFO or terminal is read in
// turn. A directory is refused. A read that fails ends the data, and the
// file's read_error() says why.
Opened<AppointmentFile> open_appointment_file(const std::string& path);

// Whether anything (a file, a folder, a link, a device) has the name path.
bool name_is_taken(const std::string& path);

// Standard input as the appointment file, read in turn, in binary, from
// where it stands; modified() as the system has it for what it is (a file
// redirected, a pipe). Refused when it is a directory or not open.
Opened<AppointmentFile> open_standard_input();

}  // namespace doket
